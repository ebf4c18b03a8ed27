#pragma once

namespace tarvenix {

// A point in time: seconds since 1970-01-01 00:00 UTC, with fraction.
using Instant = double;

}  // namespace tarvenix
