#pragma once

#include <functional>
#include <memory>

namespace tarvenix {

// A running repeating timer; destroying it stops the timer, and its job never runs again.
class RepeatingTimer {
  public:
    virtual ~RepeatingTimer() = default;
};

// How the store reaches the thread that owns it, and where it sends blocking work.
class Executor {
  public:
    virtual ~Executor() = default;
    // Runs the job on the owning thread, later. Callable from any thread.
    virtual void post(std::function<void()> job) = 0;
    // Runs the job on the owning thread every `seconds`, the first time after one interval,
    // until the returned handle is destroyed. Called on the owning thread.
    [[nodiscard]] virtual std::unique_ptr<RepeatingTimer> startRepeatingTimer(
        double seconds, std::function<void()> job) = 0;
    // Runs blocking work off the owning thread.
    virtual void runInBackground(std::function<void()> job) = 0;
};

}  // namespace tarvenix
