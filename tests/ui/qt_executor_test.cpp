#include "ui/qt_executor.h"

#include <memory>

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

using testing::ensureQtApplication;

class QtExecutorTimer : public ::testing::Test {
  protected:
    void SetUp() override { ensureQtApplication(); }
};

// The store's pattern: the job runs once, and may set the next timer in its own handle's place.
TEST_F(QtExecutorTimer, RunsOnceAndMayStartTheNextInItsOwnPlace) {
    QtExecutor executor;
    int first = 0;
    int second = 0;
    std::unique_ptr<TimerHandle> handle;
    handle = executor.startTimer(0, [&] {
        ++first;
        handle = executor.startTimer(0, [&] { ++second; });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return second == 1; }));
    // A timer started after the others fires after them: by then a repeat would have run.
    bool later = false;
    auto sentinel = executor.startTimer(0, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(QtExecutorTimer, AStoppedTimerNeverRunsAndItsHandleMayOutliveTheExecutor) {
    auto executor = std::make_unique<QtExecutor>();
    bool ran = false;
    auto stopped = executor->startTimer(0, [&] { ran = true; });
    stopped.reset();
    bool later = false;
    auto sentinel = executor->startTimer(0, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }));
    EXPECT_FALSE(ran);

    auto pending = executor->startTimer(3600, [&] { ran = true; });
    executor.reset();
    pending.reset();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tarvenix::ui
