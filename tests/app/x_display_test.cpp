#include "app/x_display.h"

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

// The answering case needs an X server; the compositor script tries it.
TEST(XDisplay, ADisplayWithNoServerBehindItDoesNotAnswer) {
    EXPECT_FALSE(xDisplayAnswers(""));
    EXPECT_FALSE(xDisplayAnswers("not a display"));
    // A stale DISPLAY: the socket of a display number no server holds.
    EXPECT_FALSE(xDisplayAnswers("unix:65000"));
}

}  // namespace
}  // namespace tarvenix
