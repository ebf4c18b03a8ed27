#pragma once

#include "model/instant.h"

namespace tarvenix {

// A limit's used percent as one fetch saw it.
struct UsagePoint {
    Instant at = 0;
    double usedPercent = 0;
};

}  // namespace tarvenix
