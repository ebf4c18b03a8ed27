#include "report/check_report.h"

#include <gtest/gtest.h>

#include "support/fixed_clock.h"

namespace tarvenix::Entry {
namespace {

using testing::FixedClock;

LimitRow row(std::string title, double used, std::optional<Instant> resetsAt = std::nullopt,
             std::optional<std::string> detail = std::nullopt) {
    return LimitRow{.id = "id-" + title,
                    .title = std::move(title),
                    .usedPercent = used,
                    .resetsAt = resetsAt,
                    .detail = std::move(detail)};
}

TEST(CheckReport, PrintsHeaderErrorAndRowsOfEachServiceInOrder) {
    FixedClock clock(1'000'000);
    ServiceUsage claude;
    claude.planBadge = "Max";
    claude.rows = {row("Sesión de 5 h", 12, 1'000'090),
                   row("Créditos extra", 9, std::nullopt, "$46.31 / $500.00 USD")};
    ServiceUsage codex;
    codex.error = "No encontré credenciales de Codex. Ejecuta `codex login` en una terminal.";

    EXPECT_EQ(
        formatCheckReport({{"Claude Code", claude}, {"Codex", codex}}, clock),
        "== Claude Code [Max] ==\n"
        "  Sesión de 5 h — 12% usado (88% restante) · se reinicia en 1m\n"
        "  Créditos extra — 9% usado (91% restante) · $46.31 / $500.00 USD\n"
        "== Codex [sin plan] ==\n"
        "  ERROR: No encontré credenciales de Codex. Ejecuta `codex login` en una terminal.\n");
}

TEST(CheckReport, EmptyRecordPrintsItsHeaderAloneAndAnEmptyBadgePrintsEmptyBrackets) {
    FixedClock clock;
    ServiceUsage badgeOnly;
    badgeOnly.planBadge = "";
    EXPECT_EQ(formatCheckReport({{"Codex", ServiceUsage{}}, {"Claude Code", badgeOnly}}, clock),
              "== Codex [sin plan] ==\n== Claude Code [] ==\n");
}

TEST(CheckReport, ErrorAndRowsBothPrint) {
    FixedClock clock;
    ServiceUsage usage;
    usage.error = "fallo";
    usage.rows = {row("Semanal", 50)};
    EXPECT_EQ(formatCheckReport({{"Codex", usage}}, clock),
              "== Codex [sin plan] ==\n  ERROR: fallo\n  Semanal — 50% usado (50% restante)\n");
}

struct PercentCase {
    const char* name;
    double used;
    const char* expected;
};

void PrintTo(const PercentCase& c, std::ostream* out) { *out << c.name; }

class CheckReportPercent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(CheckReportPercent, RoundsLikePrintfAndClampsTheRemainder) {
    FixedClock clock;
    ServiceUsage usage;
    usage.rows = {row("T", GetParam().used)};
    EXPECT_EQ(formatCheckReport({{"S", usage}}, clock),
              std::string("== S [sin plan] ==\n  T — ") + GetParam().expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Values, CheckReportPercent,
    ::testing::Values(PercentCase{"tie_down_to_even", 12.5, "12% usado (88% restante)"},
                      PercentCase{"tie_up_to_even", 13.5, "14% usado (86% restante)"},
                      PercentCase{"above_half", 12.51, "13% usado (87% restante)"},
                      PercentCase{"over_the_limit", 104.3, "104% usado (0% restante)"},
                      PercentCase{"negative", -3, "-3% usado (100% restante)"},
                      PercentCase{"huge", 1e20, "100000000000000000000% usado (0% restante)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckReport, ResetInThePastReadsAhora) {
    FixedClock clock(5000);
    ServiceUsage usage;
    usage.rows = {row("T", 0, 4000)};
    EXPECT_EQ(formatCheckReport({{"S", usage}}, clock),
              "== S [sin plan] ==\n  T — 0% usado (100% restante) · se reinicia en ahora\n");
}

}  // namespace
}  // namespace tarvenix::Entry
