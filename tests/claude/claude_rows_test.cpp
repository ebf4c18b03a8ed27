#include "claude/claude_rows.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace tarvenix {
namespace {

struct ExpectedRow {
    std::string id;
    std::string title;
    double usedPercent;
    std::optional<double> resetsAt;
    std::optional<std::string> detail;
};

void expectRows(const std::vector<LimitRow>& rows, const std::vector<ExpectedRow>& expected) {
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rows[i].id, expected[i].id);
        EXPECT_EQ(rows[i].title, expected[i].title);
        EXPECT_EQ(rows[i].usedPercent, expected[i].usedPercent);
        ASSERT_EQ(rows[i].resetsAt.has_value(), expected[i].resetsAt.has_value());
        // The instant to the millisecond is all the views use.
        if (expected[i].resetsAt) {
            EXPECT_NEAR(*rows[i].resetsAt, *expected[i].resetsAt, 0.001);
        }
        EXPECT_EQ(rows[i].detail, expected[i].detail);
    }
}

Json::Json parsed(const std::string& text) {
    auto value = Json::parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Json::Json::object());
}

const std::string kSession = "Sesión de 5 h";
const std::string kWeeklyAll = "Semanal · Todos los modelos";

struct RowsCase {
    std::string name;
    std::string answer;
    std::vector<ExpectedRow> rows;
};

std::ostream& operator<<(std::ostream& out, const RowsCase& c) { return out << c.name; }

class ClaudeRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(ClaudeRows, ParsesTheAnswer) {
    expectRows(ClaudeProvider::parseRows(parsed(GetParam().answer)), GetParam().rows);
}

// Answers shaped like the service's own; `answer` names a file in tests/data.
class ClaudeRecordedRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(ClaudeRecordedRows, ParsesTheAnswer) {
    expectRows(ClaudeProvider::parseRows(parsed(testing::fixture(GetParam().answer))),
               GetParam().rows);
}

const RowsCase kRecordedAnswers[] = {
    {"limits_layout_with_a_scoped_model",
     "claude-usage-limits.json",
     {{"claude-session-" + kSession, kSession, 12, 1788807599.455601, {}},
      {"claude-weekly_all-" + kWeeklyAll, kWeeklyAll, 41, 1788955200.455622, {}},
      {"claude-weekly_scoped-Semanal · Fable", "Semanal · Fable", 82, 1788955200.455637, {}}}},
    {"idle_limits_without_a_reset_yet",
     "claude-usage-limits-idle.json",
     {{"claude-session-" + kSession, kSession, 0, {}, {}},
      {"claude-weekly_all-" + kWeeklyAll, kWeeklyAll, 18, 1790924399.612204, {}}}},
    {"window_layout",
     "claude-usage-windows.json",
     {{"claude-5h", kSession, 37, 1773118799.0, {}},
      {"claude-7d", kWeeklyAll, 26, 1773586799.771647, {}}}},
    {"null_windows_and_paid_extra_usage",
     "claude-usage-limits-spend.json",
     {{"claude-extra", "Créditos extra", 9, {}, "$46.31 / $500.00 USD"}}},
    {"unlisted_kinds_repeat_their_id",
     "claude-usage-gateway-spend-kind.json",
     {{"claude-spend-spend", "spend", 40, 1795132800.0, {}},
      {"claude-spend-spend", "spend", 77, 1796083200.0, {}}}},
};
INSTANTIATE_TEST_SUITE_P(Recorded, ClaudeRecordedRows, ::testing::ValuesIn(kRecordedAnswers),
                         [](const auto& info) { return info.param.name; });

const RowsCase kLimitsLayout[] = {
    {"empty_answer", "{}", {}},
    {"scoped_model_name",
     R"({"limits":[{"kind":"weekly_scoped","percent":5,"scope":{"model":{"display_name":"Alfa"}}}]})",
     {{"claude-weekly_scoped-Semanal · Alfa", "Semanal · Alfa", 5, {}, {}}}},
    {"scoped_without_names_gives_one_id_twice",
     R"({"limits":[{"kind":"weekly_scoped"},{"kind":"weekly_scoped","scope":null}]})",
     {{"claude-weekly_scoped-Semanal · Modelo", "Semanal · Modelo", 0, {}, {}},
      {"claude-weekly_scoped-Semanal · Modelo", "Semanal · Modelo", 0, {}, {}}}},
    {"scoped_name_of_the_wrong_type",
     R"({"limits":[{"kind":"weekly_scoped","scope":{"model":{"display_name":7}}},
                   {"kind":"weekly_scoped","scope":{"model":"Alfa"}}]})",
     {{"claude-weekly_scoped-Semanal · Modelo", "Semanal · Modelo", 0, {}, {}},
      {"claude-weekly_scoped-Semanal · Modelo", "Semanal · Modelo", 0, {}, {}}}},
    {"empty_scoped_name_is_kept",
     R"({"limits":[{"kind":"weekly_scoped","scope":{"model":{"display_name":""}}}]})",
     {{"claude-weekly_scoped-Semanal · ", "Semanal · ", 0, {}, {}}}},
    {"unlisted_kind",
     R"({"limits":[{"kind":"monthly","percent":3}]})",
     {{"claude-monthly-monthly", "monthly", 3, {}, {}}}},
    {"kinds_compare_exactly",
     R"({"limits":[{"kind":"Session"}]})",
     {{"claude-Session-Session", "Session", 0, {}, {}}}},
    {"missing_or_mistyped_kind",
     R"({"limits":[{"percent":1},{"kind":4,"percent":2}]})",
     {{"claude--", "", 1, {}, {}}, {"claude--", "", 2, {}, {}}}},
    {"percent_out_of_range_is_kept",
     R"({"limits":[{"kind":"session","percent":130},{"kind":"weekly_all","percent":-5}]})",
     {{"claude-session-" + kSession, kSession, 130, {}, {}},
      {"claude-weekly_all-" + kWeeklyAll, kWeeklyAll, -5, {}, {}}}},
    {"mistyped_percent_and_reset",
     R"({"limits":[{"kind":"session","percent":"40","resets_at":1788807599}]})",
     {{"claude-session-" + kSession, kSession, 0, {}, {}}}},
    {"reset_texts",
     R"({"limits":[{"kind":"a","resets_at":"2025-01-01T10:00:00Z"},
                   {"kind":"b","resets_at":"2025-01-01T10:00:00.123Z"},
                   {"kind":"c","resets_at":"mañana"},
                   {"kind":"d","resets_at":""}]})",
     {{"claude-a-a", "a", 0, 1735725600.0, {}},
      {"claude-b-b", "b", 0, 1735725600.123, {}},
      {"claude-c-c", "c", 0, {}, {}},
      {"claude-d-d", "d", 0, {}, {}}}},
    {"empty_limits_hide_the_windows", R"({"limits":[],"five_hour":{"utilization":50}})", {}},
};
INSTANTIATE_TEST_SUITE_P(LimitsLayout, ClaudeRows, ::testing::ValuesIn(kLimitsLayout),
                         [](const auto& info) { return info.param.name; });

const RowsCase kWindowLayout[] = {
    {"limits_holding_a_non_object_falls_back",
     R"({"limits":[{"kind":"session"},3],"five_hour":{"utilization":50},"seven_day":{"utilization":60}})",
     {{"claude-5h", kSession, 50, {}, {}}, {"claude-7d", kWeeklyAll, 60, {}, {}}}},
    {"limits_not_an_array",
     R"({"limits":{"kind":"session"},"seven_day":{"utilization":60}})",
     {{"claude-7d", kWeeklyAll, 60, {}, {}}}},
    {"only_the_seven_day_window",
     R"({"seven_day":{"utilization":1.5}})",
     {{"claude-7d", kWeeklyAll, 1.5, {}, {}}}},
    {"windows_of_the_wrong_type", R"({"five_hour":"12","seven_day":[{"utilization":3}]})", {}},
    {"mistyped_utilization_and_unparseable_reset",
     R"({"five_hour":{"utilization":"12","resets_at":"2025-13-45T99:00:00Z"}})",
     {{"claude-5h", kSession, 0, {}, {}}}},
};
INSTANTIATE_TEST_SUITE_P(WindowLayout, ClaudeRows, ::testing::ValuesIn(kWindowLayout),
                         [](const auto& info) { return info.param.name; });

std::string spendAnswer(const std::string& spend) {
    return R"({"five_hour":{"utilization":10},"spend":)" + spend + "}";
}
const ExpectedRow kFiveHour{"claude-5h", kSession, 10, {}, {}};

const RowsCase kExtraUsage[] = {
    {"computed_percent_and_default_exponent",
     spendAnswer(R"({"enabled":true,"used":{"amount_minor":250},"limit":{"amount_minor":800}})"),
     {kFiveHour, {"claude-extra", "Créditos extra", 31.25, {}, "$2.50 / $8.00 USD"}}},
    {"exponent_zero",
     spendAnswer(
         R"({"enabled":true,"used":{"amount_minor":250,"exponent":0},"limit":{"amount_minor":800}})"),
     {kFiveHour, {"claude-extra", "Créditos extra", 31.25, {}, "$250.00 / $800.00 USD"}}},
    {"mistyped_exponent_means_two",
     spendAnswer(
         R"({"enabled":true,"used":{"amount_minor":250,"exponent":"3"},"limit":{"amount_minor":800}})"),
     {kFiveHour, {"claude-extra", "Créditos extra", 31.25, {}, "$2.50 / $8.00 USD"}}},
    {"given_percent_wins",
     spendAnswer(
         R"({"enabled":true,"percent":10,"used":{"amount_minor":250},"limit":{"amount_minor":800}})"),
     {kFiveHour, {"claude-extra", "Créditos extra", 10, {}, "$2.50 / $8.00 USD"}}},
    {"amounts_round_as_printf_does",
     spendAnswer(R"({"enabled":true,"used":{"amount_minor":12.5},"limit":{"amount_minor":100.5}})"),
     {kFiveHour, {"claude-extra", "Créditos extra", 12.5 / 100.5 * 100, {}, "$0.12 / $1.00 USD"}}},
    {"large_amounts_are_not_grouped",
     spendAnswer(
         R"({"enabled":true,"used":{"amount_minor":123456789},"limit":{"amount_minor":1000000000}})"),
     {kFiveHour,
      {"claude-extra",
       "Créditos extra",
       123456789.0 / 1000000000.0 * 100,
       {},
       "$1234567.89 / $10000000.00 USD"}}},
    {"disabled",
     spendAnswer(R"({"enabled":false,"used":{"amount_minor":1},"limit":{"amount_minor":2}})"),
     {kFiveHour}},
    {"enabled_as_text",
     spendAnswer(R"({"enabled":"true","used":{"amount_minor":1},"limit":{"amount_minor":2}})"),
     {kFiveHour}},
    {"zero_limit",
     spendAnswer(R"({"enabled":true,"used":{"amount_minor":1},"limit":{"amount_minor":0}})"),
     {kFiveHour}},
    {"negative_limit",
     spendAnswer(R"({"enabled":true,"used":{"amount_minor":1},"limit":{"amount_minor":-800}})"),
     {kFiveHour}},
    {"limit_null",
     spendAnswer(R"({"enabled":true,"used":{"amount_minor":1},"limit":null})"),
     {kFiveHour}},
    {"amount_as_text",
     spendAnswer(R"({"enabled":true,"used":{"amount_minor":"1"},"limit":{"amount_minor":2}})"),
     {kFiveHour}},
    {"spend_not_an_object", spendAnswer(R"([{"enabled":true}])"), {kFiveHour}},
};
INSTANTIATE_TEST_SUITE_P(ExtraUsage, ClaudeRows, ::testing::ValuesIn(kExtraUsage),
                         [](const auto& info) { return info.param.name; });

// The pace is measured on the window's length, which the service's layout implies.
TEST(ClaudeRowWindows, SessionAndWeeksHaveTheirLengthsAndExtraUsageNone) {
    const auto limits =
        ClaudeProvider::parseRows(parsed(testing::fixture("claude-usage-limits.json")));
    ASSERT_EQ(limits.size(), 3u);
    EXPECT_EQ(limits[0].windowSeconds, 5 * 3600.0);
    EXPECT_EQ(limits[1].windowSeconds, 7 * 86400.0);
    EXPECT_EQ(limits[2].windowSeconds, 7 * 86400.0);
    const auto windows =
        ClaudeProvider::parseRows(parsed(testing::fixture("claude-usage-limits-spend.json")));
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.back().id, "claude-extra");
    EXPECT_FALSE(windows.back().windowSeconds);
}

}  // namespace
}  // namespace tarvenix
