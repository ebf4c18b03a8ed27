#include "store/tick_schedule.h"

#include <cmath>

namespace tarvenix::TickSchedule {

namespace {

constexpr double kStep = 60;

}  // namespace

std::optional<Instant> nextChange(const std::function<std::string(Instant)>& texts,
                                  const std::string& shown, Instant phase, Instant after,
                                  double horizon) {
    // The first grid instant strictly after `after`.
    double offset = std::fmod(phase + kPastBoundary - after, kStep);
    if (offset <= 0) offset += kStep;
    for (Instant at = after + offset; at <= after + horizon; at += kStep) {
        if (texts(at) != shown) return at;
    }
    return std::nullopt;
}

}  // namespace tarvenix::TickSchedule
