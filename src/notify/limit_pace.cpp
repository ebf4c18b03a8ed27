#include "notify/limit_pace.h"

#include <cmath>

#include "model/format_util.h"

namespace tarvenix::LimitPace {

std::optional<Instant> runsOutAt(const LimitRow& row, Instant now) {
    if (!row.windowSeconds || !row.resetsAt) return std::nullopt;
    const double window = *row.windowSeconds;
    const double used = row.usedPercent;
    const double untilReset = *row.resetsAt - now;
    if (!std::isfinite(window) || !std::isfinite(used) || !std::isfinite(untilReset))
        return std::nullopt;
    const double elapsed = window - untilReset;
    if (!(window > 0) || !(untilReset > 0) || !(elapsed > 0)) return std::nullopt;
    if (!(used > 0) || used >= 100) return std::nullopt;
    const Instant out = now + (100 - used) * elapsed / used;
    if (!(out < *row.resetsAt)) return std::nullopt;
    return out;
}

std::optional<std::string> text(const LimitRow& row, Instant now) {
    const auto out = runsOutAt(row, now);
    if (!out) return std::nullopt;
    return "al ritmo actual se agota en " + FormatUtil::countdown(*out, now) +
           ", antes del reinicio";
}

}  // namespace tarvenix::LimitPace
