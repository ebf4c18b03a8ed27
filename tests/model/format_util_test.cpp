#include "model/format_util.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

using FormatUtil::ago;
using FormatUtil::countdown;
using FormatUtil::iso8601Fractional;
using FormatUtil::parseISODate;

constexpr Instant k2025_03_01_170405 = 1740848645;

struct ParseCase {
    const char* name;
    const char* text;
    std::optional<Instant> expected;
};

class ParseISODate : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseISODate, GivesTheInstantTheTextDenotes) {
    const ParseCase& row = GetParam();
    auto parsed = parseISODate(std::string(row.text));
    ASSERT_EQ(parsed.has_value(), row.expected.has_value()) << row.text;
    if (row.expected) {
        EXPECT_NEAR(*parsed, *row.expected, 1e-6) << row.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ParseISODate,
    ::testing::Values(
        ParseCase{"plain_utc", "2025-03-01T17:04:05Z", k2025_03_01_170405},
        ParseCase{"milliseconds", "2025-03-01T17:04:05.123Z", k2025_03_01_170405 + 0.123},
        ParseCase{"one_fraction_digit", "2025-03-01T17:04:05.5Z", k2025_03_01_170405 + 0.5},
        ParseCase{"microseconds_zero_offset", "2026-03-15T14:59:59.771647+00:00",
                  1773586799.771647},
        ParseCase{"nine_fraction_digits", "2025-03-01T17:04:05.000000001Z",
                  k2025_03_01_170405 + 1e-9},
        ParseCase{"positive_offset_is_earlier", "2025-03-01T17:04:05.123+02:00",
                  k2025_03_01_170405 - 7200 + 0.123},
        ParseCase{"negative_offset_crosses_midnight", "2025-03-01T20:34:05-03:30",
                  k2025_03_01_170405 + 7 * 3600},
        ParseCase{"lower_case_t_and_z", "2025-03-01t17:04:05z", k2025_03_01_170405},
        ParseCase{"leap_day", "2024-02-29T00:00:00Z", 1709164800},
        ParseCase{"before_1970", "1969-12-31T23:59:59Z", -1},
        ParseCase{"leap_second_is_next_second", "2025-12-31T23:59:60Z", 1767225600},
        ParseCase{"first_year", "0000-01-01T00:00:00Z", -62167219200},
        ParseCase{"empty", "", std::nullopt}, ParseCase{"date_only", "2025-03-01", std::nullopt},
        ParseCase{"no_designator", "2025-03-01T17:04:05", std::nullopt},
        ParseCase{"space_instead_of_t", "2025-03-01 17:04:05Z", std::nullopt},
        ParseCase{"offset_without_colon", "2025-03-01T17:04:05+0200", std::nullopt},
        ParseCase{"dot_without_digits", "2025-03-01T17:04:05.Z", std::nullopt},
        ParseCase{"ten_fraction_digits", "2025-03-01T17:04:05.0000000001Z", std::nullopt},
        ParseCase{"trailing_text", "2025-03-01T17:04:05Z ", std::nullopt},
        ParseCase{"month_13", "2025-13-01T17:04:05Z", std::nullopt},
        ParseCase{"february_29_not_leap", "2025-02-29T00:00:00Z", std::nullopt},
        ParseCase{"april_31", "2025-04-31T00:00:00Z", std::nullopt},
        ParseCase{"day_zero", "2025-03-00T00:00:00Z", std::nullopt},
        ParseCase{"hour_24", "2025-03-01T24:00:00Z", std::nullopt},
        ParseCase{"minute_60", "2025-03-01T17:60:00Z", std::nullopt},
        ParseCase{"offset_hour_24", "2025-03-01T17:04:05+24:00", std::nullopt},
        ParseCase{"short_year", "25-03-01T17:04:05Z", std::nullopt},
        ParseCase{"signed_digit", "2025-03-01T17:04:+5Z", std::nullopt},
        ParseCase{"unix_seconds", "1740848645", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseISODateTest, AbsentTextIsAbsent) { EXPECT_FALSE(parseISODate(std::nullopt)); }

TEST(ParseISODateTest, IgnoresTheLocalTimeZone) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "America/St_Johns", 1);
    tzset();
    auto parsed = parseISODate(std::string("2025-03-01T17:04:05Z"));
    auto written = iso8601Fractional(k2025_03_01_170405);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(parsed, k2025_03_01_170405);
    EXPECT_EQ(written, "2025-03-01T17:04:05.000Z");
}

TEST(ParseISODateTest, SafeFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                if (parseISODate(std::string("2025-03-01T17:04:05.123+02:00")) !=
                    k2025_03_01_170405 - 7200 + 0.123) {
                    ++wrong[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

struct IntervalCase {
    const char* name;
    double seconds;
    const char* text;
};

class Ago : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(Ago, SaysHowLongAgo) {
    const Instant now = 1'800'000'000.0;
    EXPECT_EQ(ago(now - GetParam().seconds, now), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ago,
    ::testing::Values(
        IntervalCase{"under_a_second", 0.9, "hace 0 s"},
        IntervalCase{"in_the_future", -30, "hace 0 s"}, IntervalCase{"59_s", 59, "hace 59 s"},
        IntervalCase{"59_and_a_bit_s", 59.99, "hace 59 s"}, IntervalCase{"60_s", 60, "hace 1 min"},
        IntervalCase{"3599_s", 3599, "hace 59 min"}, IntervalCase{"3600_s", 3600, "hace 1 h 0 min"},
        IntervalCase{"90000_s", 90000, "hace 25 h 0 min"},
        IntervalCase{"three_days_no_days_unit", 3 * 86400, "hace 72 h 0 min"},
        IntervalCase{"minutes_within_hour", 2 * 3600 + 7 * 60 + 30, "hace 2 h 7 min"}),
    [](const auto& info) { return std::string(info.param.name); });

class Countdown : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(Countdown, SaysTimeUntilReset) {
    const Instant now = 1'800'000'000.0;
    EXPECT_EQ(countdown(now + GetParam().seconds, now), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, Countdown,
                         ::testing::Values(IntervalCase{"under_a_second", 0.9, "ahora"},
                                           IntervalCase{"same_instant", 0, "ahora"},
                                           IntervalCase{"passed", -120, "ahora"},
                                           IntervalCase{"one_and_a_half_s", 1.5, "0m"},
                                           IntervalCase{"59_s", 59, "0m"},
                                           IntervalCase{"90_s", 90, "1m"},
                                           IntervalCase{"3600_s", 3600, "1h 0m"},
                                           IntervalCase{"86399_s", 86399, "23h 59m"},
                                           IntervalCase{"86400_s", 86400, "1d 0h"},
                                           IntervalCase{"200000_s", 200000, "2d 7h"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatUtilTest, IntervalsBeyondSixtyFourBitsStopAtTheEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(countdown(1e300, 0), "106751991167300d 15h");
    EXPECT_EQ(countdown(-1e300, 0), "ahora");
    EXPECT_EQ(countdown(inf, 0), "106751991167300d 15h");
    EXPECT_EQ(countdown(nan, 0), "ahora");
    EXPECT_EQ(ago(-1e300, 0), "hace 2562047788015215 h 30 min");
    EXPECT_EQ(ago(1e300, 0), "hace 0 s");
    EXPECT_EQ(ago(nan, 0), "hace 0 s");
}

struct WriteCase {
    const char* name;
    Instant instant;
    const char* text;
};

class Iso8601Fractional : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Iso8601Fractional, WritesUtcWithMilliseconds) {
    EXPECT_EQ(iso8601Fractional(GetParam().instant), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Iso8601Fractional,
    ::testing::Values(
        WriteCase{"whole_second", k2025_03_01_170405, "2025-03-01T17:04:05.000Z"},
        WriteCase{"milliseconds", k2025_03_01_170405 + 0.123, "2025-03-01T17:04:05.123Z"},
        WriteCase{"epoch", 0, "1970-01-01T00:00:00.000Z"},
        WriteCase{"before_1970", -0.5, "1969-12-31T23:59:59.500Z"},
        WriteCase{"carry_into_next_year", 1767225599.9996, "2026-01-01T00:00:00.000Z"},
        WriteCase{"leap_day", 1709164800 + 86399.25, "2024-02-29T23:59:59.250Z"},
        WriteCase{"nan_is_epoch", std::numeric_limits<double>::quiet_NaN(),
                  "1970-01-01T00:00:00.000Z"},
        WriteCase{"huge_stops_at_year_9999", 1e300, "9999-12-31T23:59:59.999Z"},
        WriteCase{"very_negative_stops_at_year_0", -1e300, "0000-01-01T00:00:00.000Z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Iso8601FractionalTest, ReadsBackAsTheSameMillisecond) {
    for (Instant instant : {1740848645.123, 1773586799.771, 1.0e9 + 0.001, -86400.999}) {
        auto text = iso8601Fractional(instant);
        auto parsed = parseISODate(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_NEAR(*parsed, instant, 5e-4) << text;
    }
}

}  // namespace
}  // namespace tarvenix
