#pragma once

#include <atomic>

#include "platform/clock.h"

namespace tarvenix::testing {

// A clock that stands still until the test moves it.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(Instant start = 1'800'000'000.0) : now_(start) {}
    Instant now() const override { return now_.load(); }
    void set(Instant t) { now_.store(t); }
    void advance(double seconds) { now_.store(now_.load() + seconds); }

  private:
    std::atomic<Instant> now_;
};

}  // namespace tarvenix::testing
