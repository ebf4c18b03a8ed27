#include "history/projection.h"

#include <optional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "notify/limit_pace.h"

namespace tarvenix {
namespace {

constexpr Instant kNow = 1'800'000'000;
constexpr double kMinute = 60;
constexpr double kHour = 3600;

using Projection::WindowSample;

// Samples every `step` seconds up to now, used percent from `from` rising by `rise` per sample.
std::vector<WindowSample> series(int count, double step, double from, double rise,
                                 Instant resetsAt) {
    std::vector<WindowSample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back({kNow - (count - 1 - i) * step, from + i * rise, resetsAt});
    return samples;
}

struct SeriesCase {
    const char* name;
    std::vector<WindowSample> samples;
    Instant resetsAt;
    std::size_t windowPoints;                 // the current window's length
    std::optional<std::string> text;          // in remaining mode; absent: no pace at all
    std::optional<std::string> textWhenUsed;  // the same in used mode, where it differs
};
void PrintTo(const SeriesCase& c, std::ostream* out) { *out << c.name; }

class RecentPace : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(RecentPace, TellsTheOutlookFromTheCurrentWindow) {
    const SeriesCase& c = GetParam();
    LimitRow row{.id = "claude-5h", .title = "Sesión de 5 h"};
    row.history = Projection::currentWindow(c.samples);
    ASSERT_EQ(row.history.size(), c.windowPoints);
    row.usedPercent = row.history.back().usedPercent;
    row.resetsAt = c.resetsAt;
    EXPECT_EQ(LimitPace::text(row, kNow, PercentMode::remaining), c.text);
    EXPECT_EQ(LimitPace::text(row, kNow, PercentMode::used),
              c.textWhenUsed ? c.textWhenUsed : c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Series, RecentPace,
    ::testing::Values(
        SeriesCase{"flat", series(7, 10 * kMinute, 40, 0, kNow + 2 * kHour), kNow + 2 * kHour, 7,
                   std::nullopt, std::nullopt},
        // 1 % every 5 minutes from 40 %: 60 % more takes 5 h, the reset comes in 2 h at 64 %.
        SeriesCase{"rising_slowly_reaches_the_reset",
                   series(13, 5 * kMinute, 28, 1, kNow + 2 * kHour), kNow + 2 * kHour, 13,
                   "al ritmo actual llegas al reinicio con 36 % restante",
                   "al ritmo actual llegas al reinicio con 64 % usado"},
        // 5 % every 5 minutes up to 80 %: the last 20 % take 20 minutes.
        SeriesCase{"rising_fast_runs_out_first", series(13, 5 * kMinute, 20, 5, kNow + 2 * kHour),
                   kNow + 2 * kHour, 13, "al ritmo actual se agota en 20m, antes del reinicio",
                   std::nullopt},
        // Not rising: no outlook, and no fall back to the average either.
        SeriesCase{"falling_within_a_window_starts_a_new_one",
                   series(5, 5 * kMinute, 60, -2, kNow + 2 * kHour), kNow + 2 * kHour, 1,
                   std::nullopt, std::nullopt},
        // The window before the reset rose fast; this one has two quiet samples: too few.
        SeriesCase{"a_reset_in_the_middle",
                   [] {
                       auto samples = series(10, 5 * kMinute, 50, 5, kNow - 20 * kMinute);
                       samples.resize(8);
                       samples.push_back({kNow - 5 * kMinute, 1, kNow + 5 * kHour});
                       samples.push_back({kNow, 2, kNow + 5 * kHour - 20});
                       return samples;
                   }(),
                   kNow + 5 * kHour, 2, std::nullopt, std::nullopt},
        SeriesCase{"too_few", series(2, 10 * kMinute, 40, 10, kNow + 2 * kHour), kNow + 2 * kHour,
                   2, std::nullopt, std::nullopt},
        SeriesCase{"too_short", series(5, 2 * kMinute, 40, 10, kNow + 2 * kHour), kNow + 2 * kHour,
                   5, std::nullopt, std::nullopt},
        // Samples older than the last hour do not count: only two are recent.
        SeriesCase{"only_old_samples_rose", series(3, 45 * kMinute, 10, 20, kNow + 2 * kHour),
                   kNow + 2 * kHour, 3, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecentPaceFallback, WithoutEnoughHistoryTheAverageSinceTheWindowBeganSpeaks) {
    // 50 % in the first hour of five: the other half takes one more hour.
    LimitRow row{.id = "claude-5h",
                 .title = "Sesión de 5 h",
                 .usedPercent = 50,
                 .resetsAt = kNow + 4 * kHour,
                 .windowSeconds = 5 * kHour};
    row.history = {{kNow - 10 * kMinute, 49}, {kNow, 50}};
    EXPECT_EQ(LimitPace::outlook(row, kNow), Projection::Outlook{.exhaustsAt = kNow + kHour});
    EXPECT_EQ(LimitPace::text(row, kNow, PercentMode::remaining),
              "al ritmo actual se agota en 1h 0m, antes del reinicio");
}

TEST(CurrentWindow, KeepsResetTimesThatMoveByAFewSeconds) {
    std::vector<WindowSample> samples = {{kNow - 20 * kMinute, 10, kNow + kHour - 100},
                                         {kNow - 10 * kMinute, 11, kNow + kHour + 10},
                                         {kNow, 12, kNow + kHour}};
    EXPECT_EQ(Projection::currentWindow(samples).size(), 3U);
    samples.front().resetsAt = kNow + kHour - 200;
    EXPECT_EQ(Projection::currentWindow(samples).size(), 2U);
}

}  // namespace
}  // namespace tarvenix
