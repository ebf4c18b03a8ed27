#include "report/machine_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/settings.h"
#include "report/machine_answer.h"
#include "report/status_bar_lines.h"
#include "support/service_accounts.h"
#include "support/temp_home.h"

namespace tarvenix::Entry {
namespace {

using nlohmann::json;

constexpr Instant kNow = 1'800'000'000.0;

LimitRow row(std::string id, std::string title, double used,
             std::optional<Instant> resetsAt = kNow + 2 * 3600 + 13 * 60 + 30,
             std::optional<std::string> detail = std::nullopt) {
    return LimitRow{.id = std::move(id),
                    .title = std::move(title),
                    .usedPercent = used,
                    .resetsAt = resetsAt,
                    .detail = std::move(detail)};
}

ServiceUsage withRows(std::vector<LimitRow> rows) {
    ServiceUsage usage;
    usage.rows = std::move(rows);
    return usage;
}

ServiceUsage failed(std::string error) {
    ServiceUsage usage;
    usage.error = std::move(error);
    return usage;
}

UsageRecords both(ServiceUsage claude, ServiceUsage codex, bool fromTray = false) {
    return UsageRecords::ofFirstAccounts(std::move(claude), std::move(codex), fromTray);
}

class MachineReportTest : public ::testing::Test {
  protected:
    testing::TempHome home;
    Settings settings{home.settingsPath()};
};

TEST_F(MachineReportTest, TheTooltipHasOneLinePerShownRowInThePercentMode) {
    UsageRecords records = UsageRecords::ofFirstAccounts(
        withRows({row("claude-session", "Sesión de 5 h", 37),
                  row("claude-extra", "Créditos extra", 10, std::nullopt, "$2.00 / $20.00")}),
        failed("No pude consultar el uso de Codex (HTTP 500)."));
    EXPECT_EQ(tooltipText(records, settings, kNow),
              "Claude Code · Sesión de 5 h: 63 % restante · se reinicia en 2h 13m\n"
              "Claude Code · Créditos extra: 90 % restante · $2.00 / $20.00\n"
              "Codex: No pude consultar el uso de Codex (HTTP 500).");
    settings.write("percentMode", "used");
    settings.write("showCodex", false);
    EXPECT_EQ(tooltipText(records, settings, kNow),
              "Claude Code · Sesión de 5 h: 37 % usado · se reinicia en 2h 13m\n"
              "Claude Code · Créditos extra: 10 % usado · $2.00 / $20.00");
}

struct ClassCase {
    const char* name;
    std::vector<double> claudeUsed;  // rows with a reset time
    bool codexFails;
    bool codexShown;
    std::string className;
    std::optional<int> percentage;
};

void PrintTo(const ClassCase& c, std::ostream* out) { *out << c.name; }

class WaybarClass : public MachineReportTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(WaybarClass, FollowsTheWorstShownLimitThenErrors) {
    const ClassCase& c = GetParam();
    std::vector<LimitRow> rows;
    for (double used : c.claudeUsed) rows.push_back(row("claude-x", "X", used));
    // A row without a reset time counts in neither the tray summary nor the class.
    rows.push_back(row("claude-extra", "Créditos extra", 100, std::nullopt));
    UsageRecords records = UsageRecords::ofFirstAccounts(
        withRows(rows), c.codexFails ? failed("caído") : ServiceUsage{});
    settings.write("showCodex", c.codexShown);
    const json line = json::parse(waybarLine(records, settings, kNow));
    EXPECT_EQ(line["class"], c.className);
    if (c.percentage)
        EXPECT_EQ(line["percentage"], *c.percentage);
    else
        EXPECT_FALSE(line.contains("percentage"));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WaybarClass,
    ::testing::Values(ClassCase{"plenty_left", {10, 40}, false, true, "normal", 60},
                      ClassCase{"exactly_25_left_warns", {75}, false, true, "warning", 25},
                      ClassCase{"just_over_25_left", {74.6}, false, true, "normal", 25},
                      ClassCase{"exactly_10_left_is_critical", {90}, false, true, "critical", 10},
                      ClassCase{"over_the_limit", {104}, true, true, "critical", 0},
                      ClassCase{"an_error_without_low_limits", {20}, true, true, "error", 80},
                      ClassCase{"low_limits_win_over_an_error", {80}, true, true, "warning", 20},
                      ClassCase{
                          "a_hidden_service_error_does_not_count", {20}, true, false, "normal", 80},
                      ClassCase{"no_rows_at_all", {}, false, true, "normal", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// i3blocks and polybar colour the summary at the levels of waybar's class.
TEST_P(WaybarClass, TheColouredLinesFollowTheSameLevels) {
    const ClassCase& c = GetParam();
    std::vector<LimitRow> rows;
    for (double used : c.claudeUsed) rows.push_back(row("claude-x", "X", used));
    UsageRecords records = UsageRecords::ofFirstAccounts(
        withRows(rows), c.codexFails ? failed("caído") : ServiceUsage{});
    settings.write("showCodex", c.codexShown);
    std::string colour;
    if (c.className == "warning") colour = "#e5a50a";
    if (c.className == "critical") colour = "#e01b24";
    const std::string summary = statusLine(records, settings, kNow);
    const std::string shortText = c.percentage ? std::to_string(*c.percentage) + "%" : summary;
    EXPECT_EQ(i3blocksLines(records, settings, kNow),
              summary + "\n" + shortText + "\n" + colour + "\n");
    EXPECT_EQ(polybarLine(records, settings, kNow),
              colour.empty() ? summary + "\n" : "%{F" + colour + "}" + summary + "%{F-}\n");
}

TEST_F(MachineReportTest, TheColouredLinesAsTheBarsRead) {
    UsageRecords records = UsageRecords::ofFirstAccounts(
        withRows({row("claude-session", "Sesión de 5 h", 80)}), ServiceUsage{});
    EXPECT_EQ(i3blocksLines(records, settings, kNow), "C 20% · X –\n20%\n#e5a50a\n");
    EXPECT_EQ(polybarLine(records, settings, kNow), "%{F#e5a50a}C 20% · X –%{F-}\n");
    // In the used mode the short text is the used share, as the summary is.
    settings.write("percentMode", "used");
    EXPECT_EQ(i3blocksLines(records, settings, kNow), "C 80% · X –\n80%\n#e5a50a\n");
    // The icon-only style has no summary: nothing to colour.
    settings.write("menuBarStyle", "iconOnly");
    EXPECT_EQ(polybarLine(records, settings, kNow), "\n");
}

TEST_F(MachineReportTest, TheJsonDocumentKeepsTheRawNumbersAndMarksWhatIsMissing) {
    ServiceUsage claude =
        withRows({row("claude-session", "Sesión de 5 h", 104.3, kNow - 5),
                  row("claude-extra", "Créditos extra", 12.5, std::nullopt, "$1.00 / $8.00")});
    claude.planBadge = "Max";
    claude.updatedAt = kNow - 60;
    const json document = json::parse(jsonReport(both(claude, failed("caído"), true), kNow));
    EXPECT_EQ(document["source"], "tray");
    EXPECT_EQ(document["generatedAt"], "2027-01-15T08:00:00.000Z");
    const json& rows = document["services"][0]["rows"];
    EXPECT_EQ(rows[0]["usedPercent"], 104.3);
    EXPECT_EQ(rows[0]["leftPercent"], 0.0);
    EXPECT_EQ(rows[0]["secondsUntilReset"], 0) << "a passed reset is not negative";
    EXPECT_TRUE(rows[0]["detail"].is_null());
    EXPECT_TRUE(rows[1]["resetsAt"].is_null());
    EXPECT_TRUE(rows[1]["secondsUntilReset"].is_null());
    EXPECT_EQ(rows[1]["detail"], "$1.00 / $8.00");
    EXPECT_EQ(document["services"][0]["updatedAt"], "2027-01-15T07:59:00.000Z");
    EXPECT_EQ(document["services"][1]["error"], "caído");
    EXPECT_TRUE(document["services"][1]["planBadge"].is_null());
    EXPECT_FALSE(document["services"][0]["stale"]);
    EXPECT_EQ(jsonExitStatus(both(claude, failed("caído")), settings), 1);
    EXPECT_EQ(jsonExitStatus(both(claude, ServiceUsage{}), settings), 0);
    settings.write("showCodex", false);
    EXPECT_EQ(jsonExitStatus(both(claude, failed("caído")), settings), 0)
        << "a hidden service's error is not the status bar's";
    EXPECT_EQ(jsonExitStatus(both(failed("caído"), ServiceUsage{}), settings), 1);
}

// The tray's record after a failed refresh that followed a good one.
ServiceUsage keptThroughError(double age) {
    ServiceUsage usage = withRows({row("claude-session", "Sesión de 5 h", 80)});
    usage.error = "No pude consultar el uso de Claude (HTTP 500).";
    usage.stale = true;
    usage.updatedAt = kNow - age;
    usage.planBadge = "Max";
    return usage;
}

TEST_F(MachineReportTest, KeptValuesKeepTheirNumbersAndSayTheyAreStale) {
    const UsageRecords records = UsageRecords::ofFirstAccounts(
        keptThroughError(180), withRows({row("codex-a", "A", 10)}), true);
    const json document = json::parse(jsonReport(records, kNow));
    const json& claude = document["services"][0];
    EXPECT_EQ(claude["stale"], true);
    EXPECT_EQ(claude["updatedAt"], "2027-01-15T07:57:00.000Z");
    EXPECT_EQ(claude["error"], "No pude consultar el uso de Claude (HTTP 500).");
    EXPECT_EQ(claude["planBadge"], "Max");
    EXPECT_EQ(claude["rows"].size(), 1u);
    EXPECT_EQ(document["services"][1]["stale"], false);

    const json line = json::parse(waybarLine(records, settings, kNow));
    EXPECT_EQ(line["text"], "C 20% \u00b7 X 90%");
    EXPECT_EQ(line["class"], json::array({"warning", "stale"}));
    EXPECT_EQ(line["percentage"], 20);
    EXPECT_EQ(line["tooltip"],
              "Claude Code: No pude consultar el uso de Claude (HTTP 500).\n"
              "Claude Code · Sesión de 5 h: 20 % restante · se reinicia en 2h 13m\n"
              "Claude Code · Actualizado hace 3 min\n"
              "Codex · A: 90 % restante · se reinicia en 2h 13m");
    EXPECT_EQ(statusLine(records, settings, kNow), "C 20% \u00b7 X 90%");

    // Older than two refresh intervals: the text no longer passes them off as current.
    const UsageRecords old = UsageRecords::ofFirstAccounts(
        keptThroughError(11 * 60), withRows({row("codex-a", "A", 10)}), true);
    const json oldLine = json::parse(waybarLine(old, settings, kNow));
    EXPECT_EQ(oldLine["text"], "C \u2013 \u00b7 X 90%");
    EXPECT_EQ(oldLine["class"], json::array({"error", "stale"}));
    EXPECT_EQ(oldLine["percentage"], 90);
}

TEST_F(MachineReportTest, TextThatIsNotUtf8DoesNotStopTheOutput) {
    const std::string broken = "caído \xff\xfe";
    const std::string out = jsonReport(both(failed(broken), ServiceUsage{}), kNow);
    EXPECT_NO_THROW({
        const auto report = json::parse(out);
        EXPECT_TRUE(report.is_object());
    });
    EXPECT_NO_THROW({
        const auto line = json::parse(waybarLine(both(failed(broken), {}), settings, kNow));
        EXPECT_TRUE(line.is_object());
    });
}

TEST_F(MachineReportTest, WarningsAreOneAvisoLineEach) {
    ServiceUsage claude;
    claude.warnings = {"no pude guardar la sesión renovada en /x: disco lleno"};
    ServiceUsage codex;
    codex.warnings = {"uno", "dos"};
    EXPECT_EQ(warningLines(both(claude, codex)),
              "Aviso: no pude guardar la sesión renovada en /x: disco lleno\n"
              "Aviso: uno\n"
              "Aviso: dos\n");
}

// A renewed session that could be lost is no stderr-only matter: status bars show it too, even
// while the limits themselves are fine.
TEST_F(MachineReportTest, AWarningReachesEveryMachineOutput) {
    ServiceUsage claude = withRows({row("claude-session", "Sesión de 5 h", 10)});
    claude.warnings = {"no pude guardar la sesión renovada en /x: disco lleno"};
    const UsageRecords records =
        UsageRecords::ofFirstAccounts(claude, withRows({row("codex-a", "A", 10)}), false);

    const json document = json::parse(jsonReport(records, kNow));
    EXPECT_EQ(document["services"][0]["warnings"],
              json::array({"no pude guardar la sesión renovada en /x: disco lleno"}));
    EXPECT_EQ(document["services"][1]["warnings"], json::array());

    const json line = json::parse(waybarLine(records, settings, kNow));
    EXPECT_EQ(line["class"], "warning");
    EXPECT_NE(line["tooltip"].get<std::string>().find(
                  "Claude Code · Aviso: no pude guardar la sesión renovada en /x: disco lleno"),
              std::string::npos);
    EXPECT_EQ(statusLine(records, settings, kNow), "C 90% \u00b7 X 90% \u26a0");
}

TEST_F(MachineReportTest, EachAnswerCarriesItsOutputItsWarningsAndItsStatus) {
    ServiceUsage claude = withRows({row("claude-session", "Sesión de 5 h", 12.25, kNow + 3600)});
    claude.warnings = {"no pude guardar la sesión renovada en /x: disco lleno"};
    const UsageRecords records = both(claude, failed("caído"), true);
    for (const MachineKind kind : {MachineKind::json, MachineKind::waybar, MachineKind::status,
                                   MachineKind::i3blocks, MachineKind::polybar}) {
        SCOPED_TRACE(std::string(MachineExchange::request(kind)));
        const MachineAnswer answer = machineAnswer(kind, records, settings, kNow);
        EXPECT_EQ(answer.err, warningLines(records));
        EXPECT_EQ(answer.status, kind == MachineKind::json ? 1 : 0);
        EXPECT_FALSE(answer.out.empty());
    }
    EXPECT_EQ(machineAnswer(MachineKind::status, records, settings, kNow).out,
              statusLine(records, settings, kNow) + "\n");
    EXPECT_EQ(json::parse(machineAnswer(MachineKind::json, records, settings, kNow).out)["source"],
              "tray");
}

}  // namespace
}  // namespace tarvenix::Entry
