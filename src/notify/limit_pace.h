#pragma once

#include <optional>
#include <string>

#include "history/projection.h"
#include "model/instant.h"
#include "model/percent_mode.h"
#include "model/service_usage.h"

// How fast a limit is being used up, for rows whose window length is known.
namespace tarvenix::LimitPace {

// When the limit runs out if use goes on as fast as it went since the window began; only when
// that comes before the reset. Absent without a known window and reset time, before any use,
// once the limit is used up, or when the reset lies further away than a whole window.
std::optional<Instant> runsOutAt(const LimitRow& row, Instant now);

// The outlook at the recent pace when the row's history tells one, else at the average pace
// since the window began (which only ever tells a run-out).
Projection::Outlook outlook(const LimitRow& row, Instant now);

// "al ritmo actual se agota en 40m, antes del reinicio", "al ritmo actual llegas al reinicio con
// 35 % restante" ("… con 65 % usado" in used mode), or absent without an outlook.
std::optional<std::string> text(const LimitRow& row, Instant now, PercentMode mode);

}  // namespace tarvenix::LimitPace
