#include "model/percent_mode.h"

#include <cmath>
#include <limits>

namespace tarvenix::PercentModes {

std::string_view rawValue(PercentMode mode) {
    return mode == PercentMode::used ? "used" : "remaining";
}

std::optional<PercentMode> fromRaw(std::string_view raw) {
    for (PercentMode mode : kAll) {
        if (rawValue(mode) == raw) return mode;
    }
    return std::nullopt;
}

std::string_view label(PercentMode mode) {
    return mode == PercentMode::used ? "Usado" : "Restante";
}

long long valueFromLeftPercent(PercentMode mode, double leftPercent) {
    double shown = std::round(mode == PercentMode::used ? 100.0 - leftPercent : leftPercent);
    // Callers pass 0 to 100; anything else must still convert without undefined behaviour.
    if (std::isnan(shown)) return 0;
    constexpr double kLimit = 9.2e18;  // below 2^63, so the cast stays defined
    if (shown >= kLimit) return std::numeric_limits<long long>::max();
    if (shown <= -kLimit) return std::numeric_limits<long long>::min();
    return static_cast<long long>(shown);
}

}  // namespace tarvenix::PercentModes
