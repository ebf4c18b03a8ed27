#include "store/tray_status.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
                         "Claude Code · Créditos extra: 88 % restante",
                         "Aviso: no pude guardar la sesión renovada en /x: permiso denegado",
                         "Codex: Sesión caducada",
                     }));
}

TEST(TrayTooltip, FollowsThePercentModeAndSaysWhenLoading) {
    const ServiceUsage claude = claudeRecord();
    const ServiceUsage codex;
    const auto lines = TrayStatus::tooltipLines({{"Claude Code", claude}, {"Codex", codex}},
                                                PercentMode::used, kNow);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Claude Code · Créditos extra: 13 % usado");
    EXPECT_EQ(lines[3], "Codex: Cargando\u2026");
}

TEST(TrayTooltip, WithNothingShownGivesTheHint) {
    EXPECT_EQ(TrayStatus::tooltipLines({}, PercentMode::remaining, kNow),
              (std::vector<std::string>{"Ambos servicios están ocultos. Actívalos en Ajustes."}));
}

struct AttentionCase {
    const char* name;
    double used;
    bool failed;
    bool expected;
};
void PrintTo(const AttentionCase& c, std::ostream* out) { *out << c.name; }

class TrayAttention : public ::testing::TestWithParam<AttentionCase> {};

TEST_P(TrayAttention, AsksWhileALimitHasAtMostATenthLeft) {
    ServiceUsage usage;
    usage.rows = {
        LimitRow{.id = "codex-a", .title = "Semanal", .usedPercent = 30, .resetsAt = kNow + kHour},
        LimitRow{.id = "codex-b", .title = "Sesión", .usedPercent = GetParam().used}};
    if (GetParam().failed) usage.error = "Sin conexión";
    EXPECT_EQ(TrayStatus::needsAttention({{"Codex", usage}}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, TrayAttention,
                         ::testing::Values(AttentionCase{"eleven_left", 89, false, false},
                                           AttentionCase{"ten_left", 90, false, true},
                                           AttentionCase{"over_the_limit", 130, false, true},
                                           // The card shows the error, not the rows.
                                           AttentionCase{"rows_hidden_by_an_error", 95, true,
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix
