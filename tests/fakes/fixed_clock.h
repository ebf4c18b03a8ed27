#pragma once

#include <atomic>
#include <chrono>

#include "platform/clock.h"

namespace tarvenix::testing {

// A clock that stands still until the test moves it, or until the code under test waits on it:
// a wait moves it on by the pause at once, so no test ever sleeps for real.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(Instant start = 1'800'000'000.0) : now_(start) {}
    Instant now() const override { return now_.load(); }
    void sleepFor(std::chrono::milliseconds pause) const override {
        advance(std::chrono::duration<double>(pause).count());
    }
    void set(Instant t) { now_.store(t); }
    void advance(double seconds) const {
        Instant seen = now_.load();
        while (!now_.compare_exchange_weak(seen, seen + seconds)) {
        }
    }

  private:
    mutable std::atomic<Instant> now_;
};

}  // namespace tarvenix::testing
