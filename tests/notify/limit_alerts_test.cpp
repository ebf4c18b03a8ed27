#include "notify/limit_alerts.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

using LimitAlerts::Alert;

constexpr Instant kNow = 1'780'000'000;
constexpr double kHour = 3600;
const std::vector<double> kThresholds = {80, 95};

ServiceUsage usage(std::vector<LimitRow> rows) {
    ServiceUsage result;
    result.rows = std::move(rows);
    return result;
}

LimitRow session(double used, std::optional<Instant> resetsAt) {
    return LimitRow{.id = "claude-5h",
                    .title = "Sesión de 5 h",
                    .usedPercent = used,
                    .resetsAt = resetsAt,
                    .windowSeconds = 5 * kHour};
}

// Feeds the records one after the other, as successive refreshes, and collects what each says.
class Alerts : public ::testing::Test {
  protected:
    std::vector<Alert> see(const ServiceUsage& record, Instant now,
                           const std::vector<double>& thresholds = kThresholds) {
        return LimitAlerts::evaluate(state, {"Claude Code", "claude-", record}, thresholds, now);
    }
    LimitAlerts::State state;
};

TEST_F(Alerts, TellsEachThresholdOncePerWindow) {
    // Late in the window, at a pace that lasts until the reset.
    const Instant reset = kNow + 30 * 60;
    EXPECT_TRUE(see(usage({session(50, reset)}), kNow).empty());

    auto first = see(usage({session(82, reset)}), kNow);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].kind, Alert::Kind::threshold);
    EXPECT_EQ(first[0].summary, "Claude Code · Sesión de 5 h");
    EXPECT_EQ(first[0].body, "82 % usado · se reinicia en 30m");

    EXPECT_TRUE(see(usage({session(84, reset)}), kNow + 60).empty());
    // Falling back and climbing again inside the same window says nothing new.
    EXPECT_TRUE(see(usage({session(70, reset)}), kNow + 120).empty());
    EXPECT_TRUE(see(usage({session(81, reset)}), kNow + 180).empty());

    auto second = see(usage({session(96, reset)}), kNow + 240);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].body.substr(0, 10), "96 % usado");
    EXPECT_TRUE(see(usage({session(99, reset)}), kNow + 300).empty());
}

TEST_F(Alerts, AJumpOverBothThresholdsIsOneNotification) {
    const auto alerts = see(usage({session(97, kNow + kHour)}), kNow);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(state.at("claude-5h").told, 95);
}

TEST_F(Alerts, TheBodyCarriesThePaceWhenTheLimitRunsOutFirst) {
    // 80 % used 2 h 40 m into the window: 40 more minutes at this pace, 2 h 20 m to the reset.
    const auto alerts = see(usage({session(80, kNow + 2 * kHour + 20 * 60)}), kNow);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].body,
              "80 % usado · se reinicia en 2h 20m · al ritmo actual se agota en 40m, antes del "
              "reinicio");
}

TEST_F(Alerts, AResetAfterTheHighestThresholdSaysTheLimitIsBackAndStartsANewWindow) {
    const Instant reset = kNow + kHour;
    see(usage({session(96, reset)}), kNow);

    // The old record, fetched before the reset, says nothing more.
    EXPECT_TRUE(see(usage({session(96, reset)}), reset + 10).empty());

    auto back = see(usage({session(3, reset + 5 * kHour)}), reset + 60);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].kind, Alert::Kind::reset);
    EXPECT_EQ(back[0].summary, "Claude Code · Sesión de 5 h");
    EXPECT_EQ(back[0].body, "Se ha reiniciado: vuelve a estar disponible");

    // The new window is told about its thresholds again.
    EXPECT_EQ(see(usage({session(85, reset + 5 * kHour)}), reset + kHour).size(), 1u);
}

TEST_F(Alerts, AResetBelowTheHighestThresholdIsNotAnnounced) {
    const Instant reset = kNow + kHour;
    see(usage({session(85, reset)}), kNow);
    EXPECT_TRUE(see(usage({session(0, reset + 5 * kHour)}), reset + 60).empty());
    EXPECT_EQ(state.at("claude-5h").told, 0);
}

TEST_F(Alerts, AnIdleWindowWithoutResetTimeEndsOnceItsTimeHasPassed) {
    const Instant reset = kNow + kHour;
    see(usage({session(100, reset)}), kNow);
    // Before the reset time an answer without one is not taken for a reset.
    EXPECT_TRUE(see(usage({session(100, std::nullopt)}), reset - 60).empty());
    const auto back = see(usage({session(0, std::nullopt)}), reset + 60);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].kind, Alert::Kind::reset);
    // The next session learns its reset time and is told about as usual.
    EXPECT_EQ(see(usage({session(81, reset + 5 * kHour)}), reset + kHour).size(), 1u);
    EXPECT_EQ(state.at("claude-5h").resetsAt, reset + 5 * kHour);
}

TEST_F(Alerts, AResetTimeThatWobblesALittleIsTheSameWindow) {
    see(usage({session(82, kNow + kHour)}), kNow);
    EXPECT_TRUE(see(usage({session(83, kNow + kHour + 3)}), kNow + 300).empty());
    EXPECT_TRUE(see(usage({session(83, kNow + kHour - 2)}), kNow + 600).empty());
}

TEST_F(Alerts, ThresholdsOffSayNothingAndKeepTheState) {
    see(usage({session(82, kNow + kHour)}), kNow);
    const auto before = state;
    EXPECT_TRUE(see(usage({session(99, kNow + kHour)}), kNow, {}).empty());
    EXPECT_EQ(state, before);
}

TEST_F(Alerts, AServiceWithoutRowsChangesNothingAndOneWithRowsForgetsGoneLimits) {
    see(usage({session(82, kNow + kHour), LimitRow{.id = "claude-7d",
                                                   .title = "Semanal",
                                                   .usedPercent = 10,
                                                   .resetsAt = kNow + 86400}}),
        kNow);
    state["codex-primary_window"] = {kNow + kHour, 80};

    ServiceUsage failed;
    failed.error = "Sin conexión";
    EXPECT_TRUE(see(failed, kNow).empty());
    EXPECT_EQ(state.size(), 3u);

    // Rows kept through an error are no news, even past a threshold and without the other limit.
    ServiceUsage kept = usage({session(97, kNow + kHour)});
    kept.error = "Sin conexión";
    kept.stale = true;
    EXPECT_TRUE(see(kept, kNow).empty());
    EXPECT_EQ(state.size(), 3u);

    see(usage({LimitRow{
            .id = "claude-7d", .title = "Semanal", .usedPercent = 10, .resetsAt = kNow + 86400}}),
        kNow);
    EXPECT_FALSE(state.contains("claude-5h"));
    // Another service's limits are not this one's to forget.
    EXPECT_TRUE(state.contains("codex-primary_window"));
}

TEST(AlertThresholds, KeepsUsableValuesOnceInOrder) {
    EXPECT_EQ(LimitAlerts::usableThresholds({95, 80, 95, 0, -5, 101, 100, 50.5}),
              (std::vector<double>{50.5, 80, 95, 100}));
}

TEST(AlertThresholds, ALimitAtExactlyAThresholdHasReachedIt) {
    LimitAlerts::State state;
    const ServiceUsage record = usage({session(80, kNow + kHour)});
    EXPECT_EQ(LimitAlerts::evaluate(state, {"Claude Code", "claude-", record}, {80}, kNow).size(),
              1u);
}

// Two accounts of one service have rows of the same ids: each is told about its own, and one
// losing its limits forgets none of the other's.
TEST(AccountAlerts, EachAccountKeepsItsOwnMarks) {
    const Account first{ServiceId::claude, "/home/u/.claude", ""};
    const Account work{ServiceId::claude, "/home/u/.claude-work/", "Trabajo"};
    const Account nested{ServiceId::claude, "/home/u/.claude-work-2", "Dos"};
    EXPECT_EQ(LimitAlerts::idPrefix(first), "claude-");
    EXPECT_EQ(LimitAlerts::idPrefix(work), "claude:/home/u/.claude-work\n");
    LimitAlerts::State state;
    const ServiceUsage high = usage({session(85, kNow + kHour)});
    std::vector<std::string> told;
    for (const Account& account : {first, work, nested}) {
        const std::string prefix = LimitAlerts::idPrefix(account);
        for (const Alert& alert :
             LimitAlerts::evaluate(state, {accountTitle(account), prefix, high}, kThresholds, kNow))
            told.push_back(alert.rowId + " " + alert.summary);
    }
    EXPECT_EQ(told,
              (std::vector<std::string>{
                  "claude-5h Claude Code · Sesión de 5 h",
                  "claude:/home/u/.claude-work\nclaude-5h Claude Code · Trabajo · Sesión de 5 h",
                  "claude:/home/u/.claude-work-2\nclaude-5h Claude Code · Dos · Sesión de 5 h"}));

    const std::string workPrefix = LimitAlerts::idPrefix(work);
    EXPECT_TRUE(LimitAlerts::evaluate(state,
                                      {"Claude Code · Trabajo", workPrefix,
                                       usage({LimitRow{.id = "claude-other", .title = "Otro"}})},
                                      kThresholds, kNow)
                    .empty());
    EXPECT_EQ(state.size(), 3u);
    EXPECT_TRUE(state.contains("claude-5h"));
    EXPECT_TRUE(state.contains(LimitAlerts::idPrefix(nested) + "claude-5h"));
    EXPECT_FALSE(state.contains(workPrefix + "claude-5h"));
}

}  // namespace
}  // namespace tarvenix
