#include "codex/codex_rows.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace tarvenix::CodexProvider {
namespace {

constexpr Instant kNow = 1'779'700'000;

struct TitleRow {
    const char* name;
    double windowSeconds;
    const char* key;
    const char* title;
};
void PrintTo(const TitleRow& row, std::ostream* out) { *out << row.name; }

class WindowTitle : public ::testing::TestWithParam<TitleRow> {};

TEST_P(WindowTitle, FollowsTheWindowLength) {
    EXPECT_EQ(windowTitle(GetParam().windowSeconds, GetParam().key), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WindowTitle,
    ::testing::Values(TitleRow{"one_second", 1, "primary_window", "Sesión de 5 h"},
                      TitleRow{"five_hours", 18000, "primary_window", "Sesión de 5 h"},
                      TitleRow{"six_hours_exactly", 21600, "secondary_window", "Sesión de 5 h"},
                      TitleRow{"just_over_six_hours", 21601, "primary_window", "Ventana de 6 h"},
                      TitleRow{"one_day", 86400, "secondary_window", "Ventana de 24 h"},
                      TitleRow{"fraction_truncated", 86399.9, "primary_window", "Ventana de 23 h"},
                      TitleRow{"just_under_six_days", 518399, "primary_window", "Ventana de 143 h"},
                      TitleRow{"six_days_exactly", 518400, "primary_window", "Semanal"},
                      TitleRow{"seven_days", 604800, "secondary_window", "Semanal"},
                      TitleRow{"huge", 1e300, "primary_window", "Semanal"},
                      TitleRow{"zero_primary", 0, "primary_window", "Ventana principal"},
                      TitleRow{"zero_secondary", 0, "secondary_window", "Ventana secundaria"},
                      TitleRow{"negative_primary", -5, "primary_window", "Ventana principal"},
                      TitleRow{"hugely_negative_secondary", -1e300, "secondary_window",
                               "Ventana secundaria"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExpectedRow {
    std::string id;
    std::string title;
    double usedPercent;
    std::optional<Instant> resetsAt;
};

struct ParseRow {
    const char* name;
    std::string answer;  // JSON text, or a fixture name ending in .json
    std::vector<ExpectedRow> rows;
};
void PrintTo(const ParseRow& row, std::ostream* out) { *out << row.name; }

class ParseRows : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseRows, BuildsOneRowPerWindowObject) {
    const ParseRow& row = GetParam();
    std::string text = row.answer.ends_with(".json") ? testing::fixture(row.answer) : row.answer;
    auto answer = Json::parse(text);
    ASSERT_TRUE(answer);

    auto rows = parseRows(*answer, kNow);
    ASSERT_EQ(rows.size(), row.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(row.rows[i].id);
        EXPECT_EQ(rows[i].id, row.rows[i].id);
        EXPECT_EQ(rows[i].title, row.rows[i].title);
        EXPECT_EQ(rows[i].usedPercent, row.rows[i].usedPercent);
        EXPECT_EQ(rows[i].resetsAt, row.rows[i].resetsAt);
        EXPECT_FALSE(rows[i].detail);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParseRows,
    ::testing::Values(
        ParseRow{"plus_session_and_week",
                 "codex-usage.json",
                 {{"codex-primary_window", "Sesión de 5 h", 83, 1779708117},
                  {"codex-secondary_window", "Semanal", 30, 1780172103}}},
        ParseRow{"secondary_null",
                 "codex-usage-free-weekly-only.json",
                 {{"codex-primary_window", "Semanal", 3, 1780378144}}},
        ParseRow{"rate_limit_null", "codex-usage-business-no-rate-limit.json", {}},
        ParseRow{"rate_limit_missing", R"({"plan_type":"plus"})", {}},
        ParseRow{"rate_limit_a_list", R"({"rate_limit":[{"used_percent":5}]})", {}},
        ParseRow{"empty_windows",
                 R"({"rate_limit":{"primary_window":{},"secondary_window":{}}})",
                 {{"codex-primary_window", "Ventana principal", 0, std::nullopt},
                  {"codex-secondary_window", "Ventana secundaria", 0, std::nullopt}}},
        ParseRow{"secondary_only",
                 R"({"rate_limit":{"primary_window":7,"secondary_window":{"used_percent":12.5}}})",
                 {{"codex-secondary_window", "Ventana secundaria", 12.5, std::nullopt}}},
        ParseRow{
            "reset_at_wins",
            R"({"rate_limit":{"primary_window":{"reset_at":1779708117.5,"reset_after_seconds":60}}})",
            {{"codex-primary_window", "Ventana principal", 0, 1779708117.5}}},
        ParseRow{
            "reset_after_counts_from_now",
            R"({"rate_limit":{"primary_window":{"reset_at":"soon","reset_after_seconds":90.5}}})",
            {{"codex-primary_window", "Ventana principal", 0, kNow + 90.5}}},
        ParseRow{
            "texts_where_numbers_belong",
            R"({"rate_limit":{"primary_window":{"used_percent":"83","limit_window_seconds":"18000",
                     "reset_at":"1779708117","reset_after_seconds":null}}})",
            {{"codex-primary_window", "Ventana principal", 0, std::nullopt}}},
        ParseRow{
            "extreme_numbers_kept",
            R"({"rate_limit":{"primary_window":{"used_percent":1e308,"limit_window_seconds":1e300,
                     "reset_at":1e300},"secondary_window":{"used_percent":-1e308,
                     "limit_window_seconds":-1e300,"reset_after_seconds":-1e300}}})",
            {{"codex-primary_window", "Semanal", 1e308, 1e300},
             {"codex-secondary_window", "Ventana secundaria", -1e308, kNow - 1e300}}},
        ParseRow{"huge_integer_window",
                 R"({"rate_limit":{"primary_window":{"used_percent":100,
                     "limit_window_seconds":18446744073709551615}}})",
                 {{"codex-primary_window", "Semanal", 100, std::nullopt}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's length is kept only when the service names a positive one.
TEST(CodexRowWindows, KeepsAPositiveWindowLength) {
    auto answer = Json::parse(
        R"({"rate_limit":{"primary_window":{"limit_window_seconds":18000},
            "secondary_window":{"limit_window_seconds":0}}})");
    ASSERT_TRUE(answer);
    const auto rows = parseRows(*answer, kNow);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].windowSeconds, 18000.0);
    EXPECT_FALSE(rows[1].windowSeconds);
}

}  // namespace
}  // namespace tarvenix::CodexProvider
