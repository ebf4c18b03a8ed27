#include "history/projection.h"

#include <cmath>

namespace tarvenix::Projection {

namespace {

bool sameWindow(const WindowSample& earlier, const WindowSample& later, const WindowSample& last) {
    if (earlier.usedPercent > later.usedPercent) return false;
    if (earlier.resetsAt.has_value() != last.resetsAt.has_value()) return false;
    return !earlier.resetsAt || std::fabs(*earlier.resetsAt - *last.resetsAt) <= kSameWindowSeconds;
}

}  // namespace

std::vector<UsagePoint> currentWindow(const std::vector<WindowSample>& samples) {
    if (samples.empty()) return {};
    std::size_t first = samples.size() - 1;
    while (first > 0 && sameWindow(samples[first - 1], samples[first], samples.back())) --first;
    std::vector<UsagePoint> points;
    points.reserve(samples.size() - first);
    for (std::size_t i = first; i < samples.size(); ++i)
        points.push_back({samples[i].at, samples[i].usedPercent});
    return points;
}

std::optional<double> recentSlope(const std::vector<UsagePoint>& points, Instant now) {
    // Times are taken from the first point used, so the sums stay small and exact enough.
    int count = 0;
    double origin = 0;
    double sumT = 0;
    double sumU = 0;
    double sumTT = 0;
    double sumTU = 0;
    double earliest = 0;
    double latest = 0;
    for (const UsagePoint& point : points) {
        if (point.at < now - kRecentSeconds || point.at > now) continue;
        if (!std::isfinite(point.at) || !std::isfinite(point.usedPercent)) continue;
        if (count == 0) origin = earliest = point.at;
        const double t = point.at - origin;
        earliest = std::fmin(earliest, point.at);
        latest = std::fmax(latest, point.at);
        ++count;
        sumT += t;
        sumU += point.usedPercent;
        sumTT += t * t;
        sumTU += t * point.usedPercent;
    }
    if (count < kMinimumSamples || latest - earliest < kMinimumSpanSeconds) return std::nullopt;
    const double n = count;
    const double spread = n * sumTT - sumT * sumT;
    if (!(spread > 0)) return std::nullopt;
    return (n * sumTU - sumT * sumU) / spread;
}

std::optional<Outlook> fromRecentPace(const LimitRow& row, Instant now) {
    const auto slope = recentSlope(row.history, now);
    if (!slope) return std::nullopt;
    if (!(*slope > 0) || !row.resetsAt || !(*row.resetsAt > now) || row.usedPercent >= 100)
        return Outlook{};
    const UsagePoint& last = row.history.back();
    const Instant exhaustsAt = last.at + (100 - last.usedPercent) / *slope;
    if (exhaustsAt < *row.resetsAt) return Outlook{.exhaustsAt = std::fmax(exhaustsAt, now)};
    const double usedAtReset = last.usedPercent + *slope * (*row.resetsAt - last.at);
    return Outlook{.leftAtReset = std::fmax(0.0, 100 - usedAtReset)};
}

}  // namespace tarvenix::Projection
