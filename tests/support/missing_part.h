#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

namespace tarvenix::testing {

// Whether the tests run in CI, which sets the CI variable.
inline bool inContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci && *ci;
}

}  // namespace tarvenix::testing

// A part of the system a test needs (the private Secret Service, dbus-daemon) is missing. On a
// developer's machine the test is skipped; in CI it fails, so CI cannot pass with it not run.
#define TARVENIX_SKIP_MISSING_PART(why)                                             \
    do {                                                                            \
        if (::tarvenix::testing::inContinuousIntegration()) {                       \
            GTEST_FAIL() << (why) << " (CI is set: a missing part fails the test)"; \
        } else {                                                                    \
            GTEST_SKIP() << (why);                                                  \
        }                                                                           \
    } while (false)
