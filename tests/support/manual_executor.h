#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "fakes/fixed_clock.h"
#include "platform/executor.h"

namespace tarvenix::testing {

// An executor whose owning thread is the test's own thread, with time moved by hand.
// - post() queues a job (from any thread); nothing runs it until runPending() or runUntilIdle().
// - runInBackground() starts a real thread at once, so blocking work really runs concurrently;
//   what it posts back waits in the queue, so the owning thread's state changes only when the
//   test lets it.
// - advance() moves the fixed clock and fires the timers whose time has come, each at its exact
//   due time (or now, when the test moved the clock past it), in due order; it runs no posted
//   job. A timer whose handle is gone never fires, and
//   the handle may outlive the executor.
// The destructor waits for the background threads and drops the jobs still queued.
class ManualExecutor final : public Executor {
  public:
    explicit ManualExecutor(FixedClock& clock);
    ~ManualExecutor() override;
    ManualExecutor(const ManualExecutor&) = delete;
    ManualExecutor& operator=(const ManualExecutor&) = delete;

    void post(std::function<void()> job) override;
    std::unique_ptr<TimerHandle> startTimer(double seconds, std::function<void()> job) override;
    void runInBackground(std::function<void()> job) override;

    // Runs the jobs queued at the moment of the call, and returns how many. Jobs queued while
    // they run, by them or by a background thread, wait for the next call: a test sees the same
    // states whatever the threads' timing.
    int runPending();
    // Waits for every background job to end and runs what they post, until nothing is left.
    // False when a background job was still running after `limit`.
    bool runUntilIdle(std::chrono::milliseconds limit = std::chrono::seconds(10));
    void advance(double seconds);

    // The timers whose handles are still alive and which have not fired.
    int timerCount() const;
    // When the earliest of them is due, in the clock's seconds.
    std::optional<double> nextDue() const;

  private:
    struct Timer {
        double due;
        std::function<void()> job;
        std::shared_ptr<bool> stopped;  // set by the handle's destructor
    };

    FixedClock& clock_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    int running_ = 0;
    std::vector<Timer> timers_;  // touched on the owning thread only
};

}  // namespace tarvenix::testing
