#include "notify/limit_pace.h"

#include <cmath>

#include "model/format_util.h"
#include "model/number_text.h"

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

Projection::Outlook outlook(const LimitRow& row, Instant now) {
    if (auto recent = Projection::fromRecentPace(row, now)) return *recent;
    return Projection::Outlook{.exhaustsAt = runsOutAt(row, now)};
}

std::optional<std::string> text(const LimitRow& row, Instant now, PercentMode mode) {
    const Projection::Outlook ahead = outlook(row, now);
    if (ahead.exhaustsAt) {
        return "al ritmo actual se agota en " + FormatUtil::countdown(*ahead.exhaustsAt, now) +
               ", antes del reinicio";
    }
    if (!ahead.leftAtReset) return std::nullopt;
    const long long shown = PercentModes::valueFromLeftPercent(mode, *ahead.leftAtReset);
    return "al ritmo actual llegas al reinicio con " + NumberText::decimal(shown) +
           (mode == PercentMode::used ? " % usado" : " % restante");
}

}  // namespace tarvenix::LimitPace
