#pragma once

#include <optional>
#include <string>

#include "model/instant.h"
#include "model/service_usage.h"

// How fast a limit is being used up, for rows whose window length is known.
namespace tarvenix::LimitPace {

// When the limit runs out if use goes on as fast as it went since the window began; only when
// that comes before the reset. Absent without a known window and reset time, before any use,
// once the limit is used up, or when the reset lies further away than a whole window.
std::optional<Instant> runsOutAt(const LimitRow& row, Instant now);

// "al ritmo actual se agota en 40m, antes del reinicio", or absent as above.
std::optional<std::string> text(const LimitRow& row, Instant now);

}  // namespace tarvenix::LimitPace
