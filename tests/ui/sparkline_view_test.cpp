#include "ui/widgets/sparkline_view.h"

#include <string>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "history/history_recorder.h"
#include "platform/diagnostics.h"
#include "settings/settings_keys.h"
#include "store/usage_store.h"
#include "ui/panel/limit_row_view.h"
#include "ui/panel/limits_panel_view.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

using testing::ensureQtApplication;
using testing::StoreRig;

constexpr Instant kNow = 1'800'000'000.0;
constexpr double kMinute = 60;

LimitRow session(double used) {
    return LimitRow{.id = "claude-5h",
                    .title = "Sesión de 5 h",
                    .usedPercent = used,
                    .resetsAt = kNow + 2 * 3600,
                    .windowSeconds = 5 * 3600};
}

TEST(Sparkline, DrawsTheWindowAndTheProjectionAndDescribesThem) {
    ensureQtApplication();
    LimitRow row = session(63);
    row.history = {{kNow - 130 * kMinute, 10},
                   {kNow - 20 * kMinute, 50},
                   {kNow - 10 * kMinute, 57},
                   {kNow, 63}};
    LimitRowView view(row, kNow, PercentMode::remaining);
    view.resize(328, view.sizeHint().height());
    view.show();
    const SparklineView* line = view.sparkline();
    ASSERT_TRUE(line->isVisible());
    EXPECT_EQ(line->accessibleDescription(), "Uso en esta ventana: de 10 % a 63 % en 2h 10m");
    const auto points = line->linePoints();
    ASSERT_EQ(points.size(), 4U);
    EXPECT_LT(points.front().x(), points.back().x());
    EXPECT_GT(points.front().y(), points.back().y()) << "more use is drawn higher";
    // 6 % in ten minutes: the rest runs out within the hour, before the reset.
    const auto end = line->projectionEnd();
    ASSERT_TRUE(end);
    EXPECT_GT(end->x(), points.back().x());
    EXPECT_LT(end->y(), points.back().y());
    EXPECT_LE(end->x(), line->width());
}

TEST(Sparkline, IsAbsentWithoutHistoryAndTakesNoRoom) {
    ensureQtApplication();
    LimitRow row = session(63);
    LimitRowView without(row, kNow, PercentMode::remaining);
    row.history = {{kNow - 10 * kMinute, 60}, {kNow, 63}};
    LimitRowView with(row, kNow, PercentMode::remaining);
    without.show();
    with.show();
    EXPECT_FALSE(without.sparkline()->isVisible());
    EXPECT_TRUE(with.sparkline()->isVisible());
    EXPECT_EQ(with.sizeHint().height() - without.sizeHint().height(),
              SparklineView::kHeight + with.layout()->spacing());
    row.history.resize(1);
    with.setRow(row, kNow, PercentMode::remaining);
    EXPECT_FALSE(with.sparkline()->isVisible()) << "one sample is no line";
}

// The tray's fetches through a real history file, shown by the panel.
class PanelHistory : public ::testing::Test {
  protected:
    void SetUp() override { ensureQtApplication(); }

    void fetch(double used) {
        ServiceUsage usage;
        usage.updatedAt = rig.clock.now();
        LimitRow row = session(used);
        usage.rows.push_back(row);
        recorder.take("claude", usage);
        rig.claudeAnswer = usage;
    }
    void refresh() {
        rig.store->refresh();
        rig.settle();
        QCoreApplication::processEvents();
    }
    std::vector<const SparklineView*> shownLines(const LimitsPanelView& panel) const {
        std::vector<const SparklineView*> shown;
        for (const auto* line : panel.findChildren<SparklineView*>())
            if (line->isVisible()) shown.push_back(line);
        return shown;
    }

    StoreRig rig;
    HistoryRecorder recorder{rig.home.path() / "state" / "history.sqlite3", rig.settings, rig.clock,
                             Diagnostics::none()};
};

TEST_F(PanelHistory, GrowsAWindowOverTheTraysFetchesAndHidesItWhenAsked) {
    rig.clock.set(kNow - 30 * kMinute);
    fetch(20);
    rig.makeStore();
    rig.settle();
    LimitsPanelView panel(*rig.store, rig.settings, *rig.changes, {});
    panel.show();
    EXPECT_TRUE(shownLines(panel).empty()) << "one fetch is no history yet";

    for (double used : {25.0, 31.0, 36.0}) {
        rig.clock.advance(10 * kMinute);
        fetch(used);
        refresh();
    }
    const auto lines = shownLines(panel);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0]->accessibleDescription(), "Uso en esta ventana: de 20 % a 36 % en 30m");
    EXPECT_TRUE(lines[0]->projectionEnd());

    ASSERT_TRUE(rig.settings.write(SettingsKeys::kShowHistory, false));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownLines(panel).empty());
}

}  // namespace
}  // namespace tarvenix::ui
