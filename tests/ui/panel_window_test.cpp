#include "ui/panel_window.h"

#include <ostream>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarvenix::ui
