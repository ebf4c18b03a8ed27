#pragma once

#include <optional>
#include <vector>

#include "model/instant.h"
#include "model/service_usage.h"
#include "model/usage_point.h"

// Where a limit is heading, from the samples of its current window. Pure functions.
namespace tarvenix::Projection {

// Samples of one window share their reset time within this; Claude's moves by a few seconds.
inline constexpr double kSameWindowSeconds = 120;
// The recent pace is the slope over this span before now...
inline constexpr double kRecentSeconds = 3600;
// ...given at least this many samples that span at least this long.
inline constexpr int kMinimumSamples = 3;
inline constexpr double kMinimumSpanSeconds = 600;

struct WindowSample {
    Instant at = 0;
    double usedPercent = 0;
    std::optional<Instant> resetsAt;
};

// The trailing run of samples (oldest first) that belong to the last one's window: the same
// reset time within kSameWindowSeconds, and no drop in used percent from one to the next.
std::vector<UsagePoint> currentWindow(const std::vector<WindowSample>& samples);

// Percent per second over the points of the last kRecentSeconds before `now`, by least squares;
// absent with too few points or too short a span.
std::optional<double> recentSlope(const std::vector<UsagePoint>& points, Instant now);

// What the pace leads to: the limit runs out at `exhaustsAt` before its reset, or the reset
// comes with `leftAtReset` percent still left. Neither: no projection (use is not rising).
struct Outlook {
    std::optional<Instant> exhaustsAt = std::nullopt;
    std::optional<double> leftAtReset = std::nullopt;
    bool operator==(const Outlook&) const = default;
};

// The outlook at the row's recent pace; absent when its history is not enough to tell one.
std::optional<Outlook> fromRecentPace(const LimitRow& row, Instant now);

}  // namespace tarvenix::Projection
