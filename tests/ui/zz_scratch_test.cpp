#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include "ui/panel_window.h"
#include "ui_test_support.h"
namespace tarvenix::ui {
namespace {
ServiceUsage many(int count, Instant now) {
    ServiceUsage usage;
    for (int i = 0; i < count; ++i)
        usage.rows.push_back(LimitRow{.id = "claude-" + std::to_string(i), .title = i == 0 ? "Sesión de 5 h" : "Semanal · Todos los modelos", .usedPercent = i == 0 ? 95.0 : 30.0, .resetsAt = now + 3600});
    usage.planBadge = "Max";
    return usage;
}
QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x26, 0x26, 0x28);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, QColor(0x1C, 0x1C, 0x1E));
    palette.setColor(QPalette::Button, window);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) palette.setColor(role, QColor(0xF2, 0xF2, 0xF7));
    return palette;
}
TEST(Scratch, Grab) {
    if (!getenv("SCRATCH")) GTEST_SKIP();
    testing::ensureQtApplication();
    int n = atoi(getenv("SCRATCH_ROWS") ? getenv("SCRATCH_ROWS") : "50");
    if (getenv("SCRATCH_DARK")) QApplication::setPalette(darkPalette());
    if (getenv("SCRATCH_PT")) { QFont f = QApplication::font(); f.setPointSizeF(atof(getenv("SCRATCH_PT"))); QApplication::setFont(f); }
    testing::StoreRig rig;
    rig.claudeAnswer = many(n, rig.clock.now());
    rig.codexAnswer = many(2, rig.clock.now());
    rig.makeStore();
    rig.settle();
    PanelWindow panel(*rig.store, rig.settings, *rig.changes, PanelActions{});
    if (getenv("SCRATCH_WINDOW")) { panel.setNoTray(true); panel.showAsWindow(); } else panel.popUpAt(QPoint(400, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QTest::qWait(100);
    printf("geometry %d,%d %dx%d view %dx%d\n", panel.x(), panel.y(), panel.width(), panel.height(), panel.view().width(), panel.view().height());
    panel.grab().save(getenv("SCRATCH"));
}
}
}
