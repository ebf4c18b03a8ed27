#pragma once

#include <functional>
#include <memory>

namespace tarvenix {

// A timer that has not yet run its job; destroying it stops the timer, and its job never runs.
class TimerHandle {
  public:
    virtual ~TimerHandle() = default;
};

// How the store reaches the thread that owns it, and where it sends blocking work.
class Executor {
  public:
    virtual ~Executor() = default;
    // Runs the job on the owning thread, later. Callable from any thread.
    virtual void post(std::function<void()> job) = 0;
    // Runs the job once on the owning thread after `seconds` (at once for none), unless the
    // returned handle is destroyed first. Called on the owning thread.
    [[nodiscard]] virtual std::unique_ptr<TimerHandle> startTimer(double seconds,
                                                                  std::function<void()> job) = 0;
    // Runs blocking work off the owning thread.
    virtual void runInBackground(std::function<void()> job) = 0;
};

}  // namespace tarvenix
