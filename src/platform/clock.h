#pragma once

#include "model/instant.h"

namespace tarvenix {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

// The real wall clock.
class SystemClock final : public Clock {
  public:
    Instant now() const override;
};

}  // namespace tarvenix
