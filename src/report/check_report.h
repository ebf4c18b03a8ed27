#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/service_usage.h"

namespace tarvenix {
class Clock;
}

namespace tarvenix::Entry {

// The plain-text report of `--check`: per service a header, an optional error line and one line
// per row. The clock is read anew for every row's countdown.
std::string formatCheckReport(const std::vector<std::pair<std::string, ServiceUsage>>& services,
                              const Clock& clock);

}  // namespace tarvenix::Entry
