#include "notify/limit_pace.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

constexpr Instant kNow = 1'780'000'000;
constexpr double kHour = 3600;

struct PaceCase {
    const char* name;
    double used;
    double elapsed;                   // seconds since the window began
    std::optional<double> window;     // its length
    std::optional<std::string> text;  // absent: no pace
};
void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

class Pace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Pace, TellsWhenTheLimitRunsOutBeforeItsReset) {
    const PaceCase& c = GetParam();
    LimitRow row{"claude-5h", "Sesión de 5 h", c.used, std::nullopt, std::nullopt, c.window};
    if (c.window) row.resetsAt = kNow + *c.window - c.elapsed;
    EXPECT_EQ(LimitPace::text(row, kNow, PercentMode::remaining), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Pace,
    ::testing::Values(
        // 50 % in one hour: the other half takes one more hour, three before the reset.
        PaceCase{"half_used_in_the_first_hour", 50, kHour, 5 * kHour,
                 "al ritmo actual se agota en 1h 0m, antes del reinicio"},
        // 80 % in 2 h 40 m: the last 20 % take 40 minutes, with 2 h 20 m to go.
        PaceCase{"fast_session", 80, 2 * kHour + 40 * 60, 5 * kHour,
                 "al ritmo actual se agota en 40m, antes del reinicio"},
        PaceCase{"steady_use_lasts_the_window", 20, kHour, 5 * kHour, std::nullopt},
        PaceCase{"exactly_at_the_reset", 50, 2.5 * kHour, 5 * kHour, std::nullopt},
        PaceCase{"week_ahead_of_pace", 60, 2 * 24 * kHour, 7 * 24 * kHour,
                 "al ritmo actual se agota en 1d 8h, antes del reinicio"},
        PaceCase{"nothing_used_yet", 0, kHour, 5 * kHour, std::nullopt},
        PaceCase{"already_used_up", 100, kHour, 5 * kHour, std::nullopt},
        PaceCase{"over_the_limit", 120, kHour, 5 * kHour, std::nullopt},
        PaceCase{"window_just_began", 10, 0, 5 * kHour, std::nullopt},
        // A reset further away than a window means the window is not the one named.
        PaceCase{"reset_beyond_one_window", 10, -kHour, 5 * kHour, std::nullopt},
        PaceCase{"reset_already_passed", 90, 5 * kHour + 60, 5 * kHour, std::nullopt},
        PaceCase{"window_of_zero", 50, 0, 0, std::nullopt},
        PaceCase{"window_unknown", 90, kHour, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pace, NeedsAResetTime) {
    const LimitRow row{"codex-primary_window", "Sesión de 5 h", 90,
                       std::nullopt,           std::nullopt,    5 * kHour};
    EXPECT_FALSE(LimitPace::runsOutAt(row, kNow));
}

}  // namespace
}  // namespace tarvenix
