#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/instant.h"

namespace tarvenix::FormatUtil {

// RFC 3339 date-time, with or without fractional seconds, Z or a ±hh:mm offset.
// Never consults the local time zone or locale. Thread-safe.
std::optional<Instant> parseISODate(const std::optional<std::string>& text);

// "hace 5 s", "hace 3 min", "hace 2 h 7 min".
std::string ago(Instant event, Instant now);

// "ahora", "0m", "1h 5m", "2d 7h".
std::string countdown(Instant to, Instant from);

// The instant in UTC with three fractional digits and Z: 2025-03-01T17:04:05.123Z.
std::string iso8601Fractional(Instant instant);

}  // namespace tarvenix::FormatUtil
