#include "ui/panel/panel_window.h"

#include <ostream>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/widgets/plain_text_button.h"
#include "ui/widgets/round_icon_button.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

struct PlacementCase {
    const char* name;
    QPoint click;
    QRect expected;
};

// A 1280×800 screen whose top 24 pixels are a panel, and a 360×300 popup.
const QRect kAvailable(0, 24, 1280, 776);
const QSize kSize(360, 300);

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, UnderTheClickAndInsideTheScreen) {
    const PlacementCase& c = GetParam();
    const QRect frame = PanelWindow::placement(c.click, kSize, kAvailable);
    EXPECT_EQ(frame, c.expected);
    EXPECT_TRUE(kAvailable.contains(frame));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        PlacementCase{"centred_under_the_point", QPoint(640, 24), QRect(460, 24, 360, 300)},
        PlacementCase{"a_point_on_the_panel_itself", QPoint(640, 10), QRect(460, 24, 360, 300)},
        PlacementCase{"at_the_right_edge", QPoint(1270, 24), QRect(920, 24, 360, 300)},
        PlacementCase{"at_the_left_edge", QPoint(5, 24), QRect(0, 24, 360, 300)},
        PlacementCase{"a_bottom_panel_puts_it_above", QPoint(640, 790), QRect(460, 490, 360, 300)},
        PlacementCase{"too_low_for_below", QPoint(640, 600), QRect(460, 300, 360, 300)}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
        return std::string(info.param.name);
    });

TEST(PanelWindowTest, APanelTallerThanTheScreenStartsAtItsTop) {
    const QRect frame = PanelWindow::placement(QPoint(640, 24), QSize(360, 900), kAvailable);
    EXPECT_EQ(frame.topLeft(), QPoint(460, 24));
}

TEST(PanelWindowTest, WithoutAClickPointItTakesTheTopRightCornerOfTheArea) {
    EXPECT_EQ(PanelWindow::cornerPlacement(kSize, kAvailable), QRect(920, 24, 360, 300));
    // A second screen to the right, its panel at the top: the corner is that screen's.
    EXPECT_EQ(PanelWindow::cornerPlacement(kSize, QRect(1280, 30, 1920, 1050)),
              QRect(2840, 30, 360, 300));
    // An area narrower than the panel keeps its left edge visible.
    EXPECT_EQ(PanelWindow::cornerPlacement(kSize, QRect(100, 0, 300, 600)),
              QRect(100, 0, 360, 300));
}

TEST(PanelWindowTest, EscapeClosesThePopupAndTheClickThatClosedItDoesNotReopenIt) {
    testing::StoreRig rig;
    testing::ensureQtApplication();
    rig.makeStore();
    rig.settle();
    PanelWindow panel(*rig.store, rig.settings, *rig.changes, PanelActions{});
    panel.toggleAt(QPoint(300, 0));
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isPopup());
    EXPECT_EQ(panel.width(), 360);
    EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&panel, &escape);
    EXPECT_FALSE(panel.isVisible());

    // A press on the tray item closes an open popup before the item reports the click; that
    // click must not open it again at once.
    panel.popUpAt(QPoint(300, 0));
    ASSERT_TRUE(panel.isVisible());
    // The press activates the tray's window, which takes the activation from the popup.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&panel, &deactivate);
    EXPECT_FALSE(panel.isVisible());
    panel.toggleAt(QPoint(300, 0));
    EXPECT_FALSE(panel.isVisible());

    // Without a tray it is an ordinary window.
    panel.showAsWindow();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.isPopup());
}

struct KeptCase {
    const char* name;
    QRect at;
    QMargins frame;
    QRect expected;
};
void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

class KeptInside : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptInside, MovesTheWindowAndItsFrameIntoTheArea) {
    EXPECT_EQ(PanelWindow::keptInside(GetParam().at, GetParam().frame, kAvailable),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptInside,
    ::testing::Values(
        // The window of the report: 590 tall at 247 on a 800-pixel screen ends at 837.
        KeptCase{"bottom_off_the_screen", {460, 247, 360, 590}, {0, 0, 0, 0}, {460, 210, 360, 590}},
        KeptCase{
            "title_bar_above_the_top", {460, 24, 360, 300}, {4, 28, 4, 4}, {460, 52, 360, 300}},
        KeptCase{"inside_already", {100, 100, 360, 300}, {4, 28, 4, 4}, {100, 100, 360, 300}},
        KeptCase{"off_the_right", {1100, 100, 360, 300}, {4, 28, 4, 4}, {916, 100, 360, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

// A service with `count` limits, each with a reset time, the first nearly used up.
ServiceUsage manyLimits(int count, Instant now) {
    ServiceUsage usage;
    for (int i = 0; i < count; ++i)
        usage.rows.push_back(LimitRow{.id = "claude-" + std::to_string(i),
                                      .title = "Límite " + std::to_string(i + 1),
                                      .usedPercent = i == 0 ? 95.0 : 10.0,
                                      .resetsAt = now + 3600});
    return usage;
}

class TallPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ensureQtApplication();
        rig.claudeAnswer = manyLimits(50, rig.clock.now());
        rig.makeStore();
        rig.settle();
        panel =
            std::make_unique<PanelWindow>(*rig.store, rig.settings, *rig.changes, PanelActions{});
        available = QGuiApplication::primaryScreen()->availableGeometry();
    }

    // The panel scrolls: all of it is there, the window shows part, and "Salir" comes into view
    // when the keyboard reaches it.
    void expectScrollsToTheEnd() {
        const QScrollArea* scroll = panel->scrollArea();
        EXPECT_GT(panel->view().height(), scroll->viewport()->height());
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(panel->view().width(), LimitsPanelView::kWidth) << "not squeezed by the bar";
        auto* settingsButton = const_cast<RoundIconButton*>(panel->view().settingsButton());
        settingsButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(settingsButton, Qt::Key_Backtab, Qt::ShiftModifier);
        const QWidget* quit = panel->view().quitButton();
        ASSERT_EQ(QApplication::focusWidget(), quit);
        const QRect shown(quit->mapTo(scroll->viewport(), QPoint()), quit->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
    }

    testing::StoreRig rig;
    std::unique_ptr<PanelWindow> panel;
    QRect available;
};

TEST_F(TallPanel, ThePopupScrollsWithinTheScreen) {
    ASSERT_EQ(available.height(), 800) << "the offscreen screen";
    panel->popUpAt(QPoint(400, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    EXPECT_GT(panel->view().height(), 3000) << "fifty limits";
    EXPECT_TRUE(available.contains(panel->geometry())) << panel->height();
    expectScrollsToTheEnd();
}

TEST_F(TallPanel, TheTraylessWindowIsPlacedAtItsFinalSizeInsideTheScreen) {
    panel->setNoTray(true);
    panel->showAsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    // Room is kept for a title bar, which the offscreen platform does not draw.
    EXPECT_TRUE(available.contains(panel->geometry())) << panel->height();
    EXPECT_GT(panel->geometry().top(), available.top());
    EXPECT_TRUE(panel->noTrayNote()->isVisible());
    expectScrollsToTheEnd();
    // It can be made shorter, and no taller than the screen's room.
    EXPECT_LT(panel->minimumHeight(), panel->maximumHeight());
    EXPECT_LE(panel->maximumHeight(), available.height());
}

TEST(TraylessPanel, FitsWithoutScrollingThenGrowsCentredUnlessMoved) {
    testing::StoreRig rig;
    testing::ensureQtApplication();
    rig.claudeAnswer = manyLimits(2, rig.clock.now());
    rig.makeStore();
    rig.settle();
    PanelWindow panel(*rig.store, rig.settings, *rig.changes, PanelActions{});
    panel.showAsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.height(), panel.view().height());
    EXPECT_EQ(panel.width(), panel.view().width());
    EXPECT_EQ(panel.scrollArea()->verticalScrollBar()->maximum(), 0);

    // More answers arrive while it is shown: it grows to hold them, centred again.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int before = panel.height();
    rig.claudeAnswer = manyLimits(4, rig.clock.now());
    rig.store->refresh();
    rig.settle();
    EXPECT_GT(panel.height(), before);
    // Within the room kept for a title bar of the centre.
    EXPECT_NEAR(panel.geometry().center().y(), available.center().y(), 40);

    // Moved by the user, it stays where it was put as long as it fits; the rest of fifty
    // limits scrolls, inside the area.
    panel.move(10, 60);
    const QPoint moved = panel.geometry().topLeft();
    rig.claudeAnswer = manyLimits(5, rig.clock.now());
    rig.store->refresh();
    rig.settle();
    EXPECT_EQ(panel.geometry().topLeft(), moved);
    rig.claudeAnswer = manyLimits(50, rig.clock.now());
    rig.store->refresh();
    rig.settle();
    EXPECT_TRUE(available.contains(panel.geometry())) << panel.height();
    EXPECT_GT(panel.scrollArea()->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace tarvenix::ui
