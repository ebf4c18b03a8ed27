#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QWidget>
#include <gtest/gtest.h>

#include "ui/panel/limit_row_view.h"
#include "ui/panel/limits_panel_view.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

using testing::ensureQtApplication;
using testing::StoreRig;

// Every widget that receives a paint event while it is installed on the application.
class PaintRecorder : public QObject {
  public:
    PaintRecorder() { qApp->installEventFilter(this); }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* widget = qobject_cast<QWidget*>(watched)) painted.insert(widget);
        return false;
    }
    std::set<QWidget*> painted;
};

// Lets every queued repaint happen.
void paintAll() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

ServiceUsage resettingIn(std::vector<double> seconds, Instant now) {
    ServiceUsage usage;
    int n = 0;
    for (double after : seconds) {
        const std::string id = std::to_string(n++);
        usage.rows.push_back(LimitRow{
            .id = id, .title = "Límite " + id, .usedPercent = 40, .resetsAt = now + after});
    }
    usage.updatedAt = now;
    return usage;
}

class PanelRepaintTest : public ::testing::Test {
  protected:
    void SetUp() override { ensureQtApplication(); }
    std::unique_ptr<LimitsPanelView> shownPanel() {
        rig.makeStore();
        rig.settle();
        auto panel = std::make_unique<LimitsPanelView>(*rig.store, rig.settings, *rig.changes,
                                                       PanelActions{});
        panel->show();  // offscreen: painted into a backing store as on screen
        paintAll();
        return panel;
    }
    StoreRig rig;
};

TEST_F(PanelRepaintTest, AnAnnouncementThatChangesNoTextPaintsNothing) {
    // Half a second on, "1h 0m", "2h 0m" and "hace 0 s" read as they did.
    rig.claudeAnswer = resettingIn({3630, 7230}, rig.clock.now());
    rig.codexAnswer = resettingIn({3650}, rig.clock.now());
    const auto panel = shownPanel();
    const Instant before = rig.store->now();

    PaintRecorder recorder;
    rig.clock.advance(0.5);
    rig.store->setAgesShown(true);  // catches up with the clock and tells the panel
    rig.executor.runPending();
    paintAll();

    EXPECT_EQ(rig.store->now(), before + 0.5) << "the panel was told of a new time";
    EXPECT_TRUE(recorder.painted.empty()) << recorder.painted.size() << " widgets painted";
}

TEST_F(PanelRepaintTest, ATickPaintsTheCountdownThatTurnedAndWhatLiesUnderIt) {
    rig.claudeAnswer = resettingIn({3600, 7230}, rig.clock.now());
    rig.codexAnswer = resettingIn({7290}, rig.clock.now());
    const auto panel = shownPanel();
    const LimitRowView* soonest = nullptr;
    for (const LimitRowView* row : panel->findChildren<LimitRowView*>())
        if (row->resetLabel()->text() == QStringLiteral("Se reinicia en 1h 0m")) soonest = row;
    ASSERT_NE(soonest, nullptr);

    PaintRecorder recorder;
    rig.executor.advance(1);  // the store's tick just past +0 s: "1h 0m" turns to "59m"
    rig.executor.runPending();
    paintAll();

    const QLabel* turned = soonest->resetLabel();
    EXPECT_EQ(turned->text(), QStringLiteral("Se reinicia en 59m"));
    EXPECT_TRUE(recorder.painted.count(const_cast<QLabel*>(turned)));
    for (QWidget* widget : recorder.painted) {
        EXPECT_TRUE(widget == turned || widget->isAncestorOf(turned))
            << widget->metaObject()->className() << " \"" << widget->objectName().toStdString()
            << "\" painted too";
    }
}

}  // namespace
}  // namespace tarvenix::ui
