#include "store/tray_status.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "store/menu_bar_text.h"
#include "support/service_accounts.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

constexpr Instant kNow = 1'780'000'000;
constexpr double kHour = 3600;

ServiceUsage claudeRecord() {
    ServiceUsage usage;
    usage.rows = {
        // 80 % used 2 h 40 m into five hours: runs out 40 minutes from now.
        LimitRow{.id = "claude-5h",
                 .title = "Sesión de 5 h",
                 .usedPercent = 80,
                 .resetsAt = kNow + 2 * kHour + 20 * 60,
                 .windowSeconds = 5 * kHour},
        LimitRow{.id = "claude-extra",
                 .title = "Créditos extra",
                 .usedPercent = 12.5,
                 .detail = "$1.25 / $10.00 USD"},
    };
    usage.warnings = {"no pude guardar la sesión renovada en /x: permiso denegado"};
    return usage;
}

TEST(TrayTooltip, OneLinePerRowThenTheWarnings) {
    const ServiceUsage claude = claudeRecord();
    ServiceUsage codex;
    codex.error = "Sesión caducada";
    const auto lines = TrayStatus::tooltipLines({{"Claude Code", claude}, {"Codex", codex}},
                                                PercentMode::remaining, kNow);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Claude Code · Sesión de 5 h: 20 % restante · se reinicia en 2h 20m · al "
                         "ritmo actual se agota en 40m, antes del reinicio",
                         "Claude Code · Créditos extra: 88 % restante · $1.25 / $10.00 USD",
                         "Claude Code · Aviso: no pude guardar la sesión renovada en /x: permiso "
                         "denegado",
                         "Codex: Sesión caducada",
                     }));
}

TEST(TrayTooltip, FollowsThePercentModeAndSaysWhenLoading) {
    const ServiceUsage claude = claudeRecord();
    const ServiceUsage codex;
    const auto lines = TrayStatus::tooltipLines({{"Claude Code", claude}, {"Codex", codex}},
                                                PercentMode::used, kNow);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Claude Code · Créditos extra: 13 % usado · $1.25 / $10.00 USD");
    EXPECT_EQ(lines[3], "Codex: Cargando\u2026");
}

TEST(TrayTooltip, WithNothingShownGivesTheHint) {
    EXPECT_EQ(TrayStatus::tooltipLines({}, PercentMode::remaining, kNow),
              (std::vector<std::string>{"Ambos servicios están ocultos. Actívalos en Ajustes."}));
}

TEST(TrayTooltip, KeptRowsFollowTheErrorWithTheirAgeAndAnEmptyAnswerSaysSo) {
    ServiceUsage claude = claudeRecord();
    claude.warnings.clear();
    claude.error = "No pude consultar el uso de Claude (HTTP 500).";
    claude.stale = true;
    claude.updatedAt = kNow - 7 * 60;
    ServiceUsage codex;
    codex.updatedAt = kNow - 5;
    const auto lines = TrayStatus::tooltipLines({{"Claude Code", claude}, {"Codex", codex}},
                                                PercentMode::remaining, kNow);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Claude Code: No pude consultar el uso de Claude (HTTP 500).",
                         "Claude Code · Sesión de 5 h: 20 % restante · se reinicia en 2h 20m · al "
                         "ritmo actual se agota en 40m, antes del reinicio",
                         "Claude Code · Créditos extra: 88 % restante · $1.25 / $10.00 USD",
                         "Claude Code · Actualizado hace 7 min",
                         "Codex: Sin límites que mostrar.",
                     }));
}

struct AttentionCase {
    const char* name;
    double used;
    bool hasReset;
    // Seconds since the answer of rows kept through an error; none: a fresh answer.
    std::optional<double> keptFor;
    bool expected;
    const char* label;  // what the label beside the icon says meanwhile
};
void PrintTo(const AttentionCase& c, std::ostream* out) { *out << c.name; }

class TrayAttention : public ::testing::TestWithParam<AttentionCase> {};

// The figure the label shows decides, so a red icon never stands beside a label without a low one.
TEST_P(TrayAttention, AsksWhileTheLabelsFigureHasAtMostATenthLeft) {
    const AttentionCase& c = GetParam();
    testing::TempHome home;
    Settings settings(home.settingsPath());
    ServiceUsage usage;
    usage.rows = {
        LimitRow{.id = "codex-a", .title = "Semanal", .usedPercent = 30, .resetsAt = kNow + kHour},
        LimitRow{.id = "codex-b", .title = "Sesión", .usedPercent = c.used}};
    if (c.hasReset) usage.rows[1].resetsAt = kNow + kHour;
    if (c.keptFor) {
        usage.error = "Sin conexión";
        usage.stale = true;
        usage.updatedAt = kNow - *c.keptFor;
    }
    EXPECT_EQ(TrayStatus::needsAttention({{"Codex", usage}}, settings, kNow), c.expected);
    const ServiceUsage none;
    EXPECT_EQ(MenuBarText::text(testing::firstRecords(none, usage), settings, kNow), c.label);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TrayAttention,
    ::testing::Values(
        AttentionCase{"eleven_left", 89, true, std::nullopt, false, "C \u2013 \u00b7 X 11%"},
        AttentionCase{"ten_left", 90, true, std::nullopt, true, "C \u2013 \u00b7 X 10%"},
        AttentionCase{"over_the_limit", 130, true, std::nullopt, true, "C \u2013 \u00b7 X 0%"},
        // The label leaves out a limit without a reset time, and so does the icon.
        AttentionCase{"ten_left_without_a_reset_time", 90, false, std::nullopt, false,
                      "C \u2013 \u00b7 X 70%"},
        AttentionCase{"kept_through_an_error", 95, true, 60, true, "C \u2013 \u00b7 X 5%"},
        AttentionCase{"kept_longer_than_two_intervals", 95, true, 601, false,
                      "C \u2013 \u00b7 X \u2013"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix
