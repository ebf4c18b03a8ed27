#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/instant.h"

// When the store next needs to wake. Every text that moves with time (countdowns, ages, the
// pace) moves at most once a minute, so the ticks fall on one minute grid; its phase is the
// soonest reset's, so the countdown nearest its end turns on time and the others within a
// minute, as they would with any grid.
namespace tarvenix::TickSchedule {

// Past a grid instant: the texts count whole seconds, and a countdown of exactly 2 min still
// reads "2m" at its boundary.
constexpr double kPastBoundary = 0.01;

// The first instant of the minute grid through `phase` (plus kPastBoundary) after `after` at
// which `texts` reads otherwise than `shown`, looking at most `horizon` seconds ahead; absent
// when nothing shown changes so soon.
std::optional<Instant> nextChange(const std::function<std::string(Instant)>& texts,
                                  const std::string& shown, Instant phase, Instant after,
                                  double horizon);

}  // namespace tarvenix::TickSchedule
