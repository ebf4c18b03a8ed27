#include "store/kept_values.h"

#include <utility>

#include "settings/app_settings.h"

namespace tarvenix::KeptValues {

ServiceUsage through(const ServiceUsage& previous, ServiceUsage next) {
    if (!next.error || next.errorKind == ErrorKind::signedOut || !previous.updatedAt) return next;
    next.rows = previous.rows;
    next.updatedAt = previous.updatedAt;
    // Claude's badge comes from the stored session and is current even when the fetch failed.
    if (!next.planBadge) next.planBadge = previous.planBadge;
    next.stale = true;
    return next;
}

bool tooOld(const ServiceUsage& usage, Instant now, const Settings& settings) {
    if (!usage.stale || !usage.updatedAt) return false;
    const double interval =
        static_cast<double>(AppSettings::refreshIntervalMinutes(settings)) * 60.0;
    return now - *usage.updatedAt > 2 * interval;
}

}  // namespace tarvenix::KeptValues
