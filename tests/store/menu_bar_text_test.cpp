#include "store/menu_bar_text.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "support/service_accounts.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

using testing::TempHome;

constexpr Instant kNow = 1'800'000'000.0;

struct Row {
    double used;
    bool hasReset = true;
};

ServiceUsage usage(std::vector<Row> rows, std::optional<std::string> error = std::nullopt) {
    ServiceUsage result;
    int n = 0;
    for (const Row& row : rows) {
        LimitRow limit{"row-" + std::to_string(n++), "Límite", row.used, std::nullopt,
                       std::nullopt};
        if (row.hasReset) limit.resetsAt = 1'800'003'600.0;
        result.rows.push_back(limit);
    }
    result.error = std::move(error);
    return result;
}

struct TextCase {
    std::string name;
    std::string settings;  // the whole settings file
    ServiceUsage claude;
    ServiceUsage codex;
    std::string expected;
};

void PrintTo(const TextCase& row, std::ostream* out) { *out << row.name; }

class MenuBarTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(MenuBarTextTable, Summarises) {
    const TextCase& row = GetParam();
    TempHome home;
    if (!row.settings.empty()) home.write(".config/tarvenix/settings.json", row.settings);
    Settings settings(home.settingsPath());

    EXPECT_EQ(MenuBarText::text(testing::firstRecords(row.claude, row.codex), settings, kNow),
              row.expected);
}

// Kept through an error, as the tray's store keeps them, `age` seconds after their answer.
ServiceUsage kept(double used, double age) {
    ServiceUsage result = usage({{used}}, "No pude consultar el uso de Claude (HTTP 500).");
    result.stale = true;
    result.updatedAt = kNow - age;
    return result;
}

const ServiceUsage kEmpty;
const ServiceUsage kLeft63 = usage({{37}});
const ServiceUsage kLeft80 = usage({{20}});
const ServiceUsage kLeft12 = usage({{88}});

INSTANTIATE_TEST_SUITE_P(
    StylesModesServicesRecords, MenuBarTextTable,
    ::testing::Values(
        // Percents style, the default.
        TextCase{"NoSettingsBeforeTheFirstRefresh", "", kEmpty, kEmpty, "C \u2013 \u00b7 X \u2013"},
        TextCase{"RemainingWithCodexWithoutRows", "", kLeft63, kEmpty, "C 63% \u00b7 X \u2013"},
        TextCase{"UsedWithCodexWithoutRows", R"({"percentMode":"used"})", kLeft63, kEmpty,
                 "C 37% \u00b7 X \u2013"},
        TextCase{"CodexHidden", R"({"showCodex":false})", kLeft63, kLeft12, "C 63%"},
        TextCase{"ClaudeHidden", R"({"showClaude":false})", kLeft63, kLeft12, "X 12%"},
        TextCase{"ShownFlagOfTheWrongTypeMeansShown", R"({"showCodex":"no","showClaude":0})",
                 kLeft63, kLeft12, "C 63% \u00b7 X 12%"},
        TextCase{"WorstRowOfEachServiceCounts", "", usage({{10}, {70}, {99, false}}),
                 usage({{5}, {50}}), "C 30% \u00b7 X 50%"},
        TextCase{"OnlyRowHasNoResetTime", "", usage({{40, false}}), kLeft80,
                 "C \u2013 \u00b7 X 80%"},
        TextCase{"OverHundredUsedRemaining", "", usage({{120}}), kEmpty, "C 0% \u00b7 X \u2013"},
        TextCase{"OverHundredUsedUsed", R"({"percentMode":"used"})", usage({{120}}), kEmpty,
                 "C 100% \u00b7 X \u2013"},
        TextCase{"NegativeUsedIsLimitedToAHundredLeft", "", usage({{-20}}), kEmpty,
                 "C 100% \u00b7 X \u2013"},
        TextCase{"HalfRoundsAwayFromZeroRemaining", "", usage({{37.5}}), kEmpty,
                 "C 63% \u00b7 X \u2013"},
        TextCase{"HalfRoundsAwayFromZeroUsed", R"({"percentMode":"used"})", usage({{37.5}}), kEmpty,
                 "C 38% \u00b7 X \u2013"},
        TextCase{"ErrorWithoutRowsHasNoValue", "", usage({}, "Sin conexión"), kLeft80,
                 "C \u2013 \u00b7 X 80%"},
        TextCase{"ErrorIsNotConsultedWhenRowsExist", "", usage({{20}}, "aviso"), kEmpty,
                 "C 80% \u00b7 X \u2013"},
        // Kept values: shown until they are two refresh intervals old.
        TextCase{"KeptValuesShowTheirNumber", "", kept(37, 60), kLeft80, "C 63% \u00b7 X 80%"},
        TextCase{"KeptValuesTwoIntervalsOldStillShow", "", kept(37, 600), kEmpty,
                 "C 63% \u00b7 X \u2013"},
        TextCase{"KeptValuesOlderThanTwoIntervalsHaveNoValue", "", kept(37, 601), kLeft80,
                 "C \u2013 \u00b7 X 80%"},
        TextCase{"KeptValuesAgeByTheIntervalSet", R"({"refreshIntervalMinutes":1})", kept(37, 121),
                 kLeft80, "C \u2013 \u00b7 X 80%"},
        TextCase{"WorstSkipsKeptValuesTooOld", R"({"menuBarStyle":"iconAndWorst"})", kept(95, 900),
                 kLeft80, "80%"},
        TextCase{"UnknownStyleActsAsPercents", R"({"menuBarStyle":"fancy"})", kLeft63, kLeft12,
                 "C 63% \u00b7 X 12%"},
        TextCase{"StyleOfTheWrongTypeActsAsPercents", R"({"menuBarStyle":2})", kLeft63, kLeft12,
                 "C 63% \u00b7 X 12%"},
        TextCase{"ModeDifferingInCaseIsRemaining", R"({"percentMode":"Used"})", kLeft63, kEmpty,
                 "C 63% \u00b7 X \u2013"},
        TextCase{"SettingsFileNotAnObject", "[1,2]", kLeft63, kEmpty, "C 63% \u00b7 X \u2013"},
        // Icon only.
        TextCase{"IconOnlyWithData", R"({"menuBarStyle":"iconOnly"})", kLeft63, kLeft12, ""},
        // Worst value.
        TextCase{"WorstRemaining", R"({"menuBarStyle":"iconAndWorst"})", kLeft80, kLeft12, "12%"},
        TextCase{"WorstUsed", R"({"menuBarStyle":"iconAndWorst","percentMode":"used"})", kLeft80,
                 kLeft12, "88%"},
        TextCase{"WorstFromClaudeAlone", R"({"menuBarStyle":"iconAndWorst"})", kLeft63, kEmpty,
                 "63%"},
        TextCase{"WorstSkipsRowsWithoutReset", R"({"menuBarStyle":"iconAndWorst"})",
                 usage({{99, false}}), kLeft80, "80%"},
        TextCase{"WorstIgnoresAHiddenService",
                 R"({"menuBarStyle":"iconAndWorst","showCodex":false})", kLeft80, kLeft12, "80%"},
        TextCase{"WorstWithNothingToShow", R"({"menuBarStyle":"iconAndWorst"})", kEmpty,
                 usage({{1, false}}), ""},
        TextCase{"WorstLeftOfSixtyTwoPointFive", R"({"menuBarStyle":"iconAndWorst"})",
                 usage({{37.5}}), kLeft80, "63%"},
        // Both hidden: empty in every style.
        TextCase{"BothHiddenPercents", R"({"showClaude":false,"showCodex":false})", kLeft63,
                 kLeft12, ""},
        TextCase{"BothHiddenWorst",
                 R"({"showClaude":false,"showCodex":false,"menuBarStyle":"iconAndWorst"})", kLeft63,
                 kLeft12, ""},
        TextCase{"BothHiddenIconOnly",
                 R"({"showClaude":false,"showCodex":false,"menuBarStyle":"iconOnly"})", kLeft63,
                 kLeft12, ""}),
    [](const auto& info) { return info.param.name; });

// Several accounts per service: each service's letter once, with the worst left of its accounts,
// and the label's guide as wide as the shape the settings give.
TEST(MenuBarTextAccounts, EachServiceShowsTheWorstOfItsAccounts) {
    TempHome home;
    Settings settings(home.settingsPath());
    std::vector<AccountUsage> accounts = testing::firstRecords(kLeft63, kEmpty);
    accounts.push_back({{ServiceId::claude, "/w", "Trabajo"}, kLeft12});
    accounts.push_back({{ServiceId::codex, "/p", "Personal"}, kLeft80});
    accounts.push_back({{ServiceId::codex, "/q", "Otra"}, kEmpty});

    EXPECT_EQ(MenuBarText::text(accounts, settings, kNow), "C 12% \u00b7 X 80%");
    EXPECT_EQ(MenuBarText::widest(settings), "C 100% \u00b7 X 100%");
    ASSERT_TRUE(settings.write("showClaude", false));
    EXPECT_EQ(MenuBarText::text(accounts, settings, kNow), "X 80%");
    EXPECT_EQ(MenuBarText::widest(settings), "X 100%");
    ASSERT_TRUE(settings.write("menuBarStyle", "iconAndWorst"));
    EXPECT_EQ(MenuBarText::widest(settings), "100%");
    ASSERT_TRUE(settings.write("showCodex", false));
    EXPECT_EQ(MenuBarText::widest(settings), "");
}

}  // namespace
}  // namespace tarvenix
