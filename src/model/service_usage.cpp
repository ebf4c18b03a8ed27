#include "model/service_usage.h"

#include <algorithm>

namespace tarvenix {

double leftPercent(const LimitRow& row) {
    return std::max(std::min(100.0 - row.usedPercent, 100.0), 0.0);
}

}  // namespace tarvenix
