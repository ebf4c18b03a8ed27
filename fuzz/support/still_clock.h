#pragma once

#include "platform/clock.h"

namespace tarvenix::fuzzing {

// Time stands still during one input, so a run is repeatable.
class StillClock final : public Clock {
  public:
    explicit StillClock(Instant at) : at_(at) {}
    Instant now() const override { return at_; }

  private:
    Instant at_;
};

}  // namespace tarvenix::fuzzing
