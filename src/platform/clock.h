#pragma once

#include <chrono>

#include "model/instant.h"

namespace tarvenix {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    // Lets `pause` go by, as a wait between two looks does: a clock of a test moves instead.
    virtual void sleepFor(std::chrono::milliseconds pause) const = 0;
};

// The real wall clock.
class SystemClock final : public Clock {
  public:
    Instant now() const override;
    void sleepFor(std::chrono::milliseconds pause) const override;
};

}  // namespace tarvenix
