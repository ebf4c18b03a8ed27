#pragma once

#include <functional>

namespace tarvenix {

// How the store reaches the thread that owns it, and where it sends blocking work.
class Executor {
public:
    virtual ~Executor() = default;
    // Runs the job on the owning thread, later. Callable from any thread.
    virtual void post(std::function<void()> job) = 0;
    // Runs the job on the owning thread every `seconds`, the first time after one interval.
    virtual void startRepeatingTimer(double seconds, std::function<void()> job) = 0;
    // Runs blocking work off the owning thread.
    virtual void runInBackground(std::function<void()> job) = 0;
};

}  // namespace tarvenix
