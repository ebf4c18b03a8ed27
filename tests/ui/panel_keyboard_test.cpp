#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "settings/app_settings.h"
#include "support/missing_part.h"
#include "tray_app_rig.h"
#include "ui/panel/limits_panel_view.h"
#include "ui/panel/panel_window.h"
#include "ui/panel/update_banner.h"
#include "ui/theme.h"
#include "ui/widgets/capsule_bar.h"
#include "ui/widgets/plain_text_button.h"
#include "ui/widgets/round_icon_button.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

ServiceUsage oneRow(const std::string& id, double used, Instant now) {
    ServiceUsage usage;
    usage.rows.push_back(
        LimitRow{.id = id, .title = "Sesión de 5 h", .usedPercent = used, .resetsAt = now + 3600});
    return usage;
}

class PanelKeyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ensureQtApplication();
        rig.claudeAnswer = oneRow("claude-5h", 16, rig.clock.now());
        rig.update = UpdateInfo{"1.4.0", "https://example.org/download", std::nullopt};
        rig.makeStore();
        rig.settle();
        panel = std::make_unique<PanelWindow>(
            *rig.store, rig.settings, *rig.changes,
            PanelActions{.openSettings = [this] { ++settingsOpened; },
                         .quit = [this] { ++quits; },
                         .openUrl = [this](const std::string&) { ++urlsOpened; }});
        panel->popUpAt(QPoint(400, 0));
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    }

    testing::StoreRig rig;
    std::unique_ptr<PanelWindow> panel;
    int settingsOpened = 0;
    int quits = 0;
    int urlsOpened = 0;
};

TEST_F(PanelKeyboard, TabVisitsTheControlsInReadingOrder) {
    LimitsPanelView& view = panel->view();
    ASSERT_NE(view.banner(), nullptr);
    const std::vector<const QWidget*> expected = {view.settingsButton(), view.refreshButton(),
                                                  view.banner(), view.quitButton()};
    QWidget* focus = const_cast<RoundIconButton*>(view.settingsButton());
    focus->setFocus(Qt::TabFocusReason);
    std::vector<const QWidget*> visited = {QApplication::focusWidget()};
    for (std::size_t i = 1; i <= expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    // Round the panel and back to the first.
    std::vector<const QWidget*> round = expected;
    round.push_back(expected.front());
    EXPECT_EQ(visited, round);
}

// Long enough for a click Enter started to end, and for any second one to show.
void letClicksEnd(testing::StoreRig& rig) {
    QTest::qWait(200);
    rig.executor.runUntilIdle();
}

TEST_F(PanelKeyboard, EachKeyPressActsOnceOnTheFocusedControl) {
    LimitsPanelView& view = panel->view();
    struct Control {
        const char* name;
        QAbstractButton* widget;
        std::function<int()> acted;
    };
    const std::vector<Control> controls = {
        {"settings", const_cast<RoundIconButton*>(view.settingsButton()),
         [&] { return settingsOpened; }},
        {"refresh", const_cast<RoundIconButton*>(view.refreshButton()),
         [&] { return rig.claudeFetches.load(); }},
        {"banner", const_cast<UpdateBanner*>(view.banner()), [&] { return urlsOpened; }},
        {"quit", const_cast<PlainTextButton*>(view.quitButton()), [&] { return quits; }},
    };
    // The GTK platform theme that desktops like XFCE load makes Enter a press key of every
    // button; the run under it is the test below.
    if (qEnvironmentVariableIsSet("TARVENIX_TEST_GTK_THEME")) {
        ASSERT_EQ(QIcon::themeName(), QStringLiteral("Adwaita")) << "the GTK theme is not loaded";
    }
    for (const Control& control : controls) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            SCOPED_TRACE(std::string(control.name) + " " +
                         QKeySequence(key).toString().toStdString());
            control.widget->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control.widget->hasFocus());
            const int before = control.acted();
            QSignalSpy clicks(control.widget, &QAbstractButton::clicked);
            QTest::keyClick(control.widget, key);
            letClicksEnd(rig);
            EXPECT_EQ(clicks.size(), 1);
            EXPECT_EQ(control.acted(), before + 1);
        }
    }
}

// The same presses in a test program of their own, started under an X server with Qt's GTK
// platform theme (the widgets stay offscreen; the theme reads its settings from GTK).
TEST(PanelKeyboardGtk, EachKeyPressActsOnceUnderTheGtkTheme) {
    testing::ensureQtApplication();
    if (qEnvironmentVariableIsSet("TARVENIX_TEST_GTK_THEME")) GTEST_SKIP() << "the inner run";
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) TARVENIX_SKIP_MISSING_PART("xvfb-run is not installed (xvfb)");
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platformthemes/libqgtk3.so")))
        TARVENIX_SKIP_MISSING_PART("Qt's GTK platform theme is not installed");
    QProcess inner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVENIX_TEST_GTK_THEME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    inner.setProcessEnvironment(environment);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"),
                          QStringLiteral("-screen 0 1280x800x24 -nolisten tcp"),
                          QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=PanelKeyboard."
                                         "EachKeyPressActsOnceOnTheFocusedControl")});
    ASSERT_TRUE(inner.waitForFinished(60'000));
    const QString output = QString::fromLocal8Bit(inner.readAll());
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// The store's 30-second tick: only the time moves, and the panel hears of it.
void tick(testing::StoreRig& rig) {
    rig.executor.advance(30);
    rig.executor.runPending();
}

TEST_F(PanelKeyboard, APressOnTheBannerThatSpansATickStillOpensTheDownload) {
    UpdateBanner* banner = const_cast<UpdateBanner*>(panel->view().banner());
    ASSERT_NE(banner, nullptr);
    QTest::mousePress(banner, Qt::LeftButton, Qt::NoModifier, banner->rect().center());
    ASSERT_TRUE(banner->isDown());
    tick(rig);
    ASSERT_EQ(testing::countVisibleLabels(&panel->view(), QStringLiteral("Se reinicia en 59m")), 1)
        << "the tick reached the panel";
    // The release goes to the banner that is there now, which must be the one pressed.
    UpdateBanner* now = const_cast<UpdateBanner*>(panel->view().banner());
    ASSERT_NE(now, nullptr);
    QTest::mouseRelease(now, Qt::LeftButton, Qt::NoModifier, now->rect().center());
    EXPECT_EQ(urlsOpened, 1);
}

TEST_F(PanelKeyboard, TheFocusedControlKeepsTheFocusAcrossATickAndARefresh) {
    LimitsPanelView& view = panel->view();
    const std::vector<std::pair<const char*, const QWidget*>> controls = {
        {"settings", view.settingsButton()},
        {"refresh", view.refreshButton()},
        {"banner", view.banner()},
        {"quit", view.quitButton()},
    };
    for (std::size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(controls[i].first);
        QWidget* control = const_cast<QWidget*>(controls[i].second);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        tick(rig);
        EXPECT_EQ(QApplication::focusWidget(), control);
        rig.store->refresh();
        rig.settle();
        EXPECT_EQ(QApplication::focusWidget(), control);
        // The reading order is intact too: Tab goes on to the next control.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), controls[(i + 1) % controls.size()].second);
    }
    EXPECT_EQ(testing::countVisibleLabels(&view, QStringLiteral("Se reinicia en 58m")), 1)
        << "the ticks reached the panel";
}

TEST_F(PanelKeyboard, ScreenReadersFindTheWindowTheNamedButtonsAndTheBars) {
    // The popup is one of the application's windows in the tree.
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    bool listed = false;
    for (int i = 0; i < application->childCount(); ++i)
        if (application->child(i)->object() == panel.get()) listed = true;
    EXPECT_TRUE(listed);

    LimitsPanelView& view = panel->view();
    struct Named {
        const QWidget* widget;
        QAccessible::Role role;
        const char* name;
    };
    for (const Named& n : std::vector<Named>{
             {view.settingsButton(), QAccessible::Button, "Ajustes"},
             {view.refreshButton(), QAccessible::Button, "Actualizar"},
             {view.quitButton(), QAccessible::Button, "Salir"},
             {view.banner(), QAccessible::Button, "Nueva versión 1.4.0 disponible"},
         }) {
        QAccessibleInterface* face =
            QAccessible::queryAccessibleInterface(const_cast<QWidget*>(n.widget));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), n.role) << n.name;
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), n.name);
    }

    const auto bars = view.findChildren<CapsuleBar*>();
    ASSERT_EQ(bars.size(), 1);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(bars[0]);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    // Named with its service: both services have a five-hour session.
    EXPECT_EQ(bar->text(QAccessible::Name).toStdString(),
              "Claude Code · Sesión de 5 h: 84 % restante");
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(bar->valueInterface()->currentValue().toDouble(), 84);
    EXPECT_DOUBLE_EQ(bar->valueInterface()->maximumValue().toDouble(), 100);

    // The emoji beside the name is decoration: no name and not shown to readers.
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() != QStringLiteral("\U0001F6CB\uFE0F")) continue;
        QAccessibleInterface* emoji = QAccessible::queryAccessibleInterface(label);
        EXPECT_TRUE(emoji->text(QAccessible::Name).isEmpty());
        EXPECT_TRUE(emoji->state().invisible);
    }
}

// On X11 the panel is a Qt popup, which Qt leaves out of the application's children: it is
// listed all the same, as a window named after the program, and its parent is the application.
TEST_F(PanelKeyboard, ThePopupIsAWindowOfTheApplicationInTheTree) {
    panel->hide();
    panel->setWindowFlags(Qt::Popup);
    panel->popUpAt(QPoint(400, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    ASSERT_EQ(panel->windowType(), Qt::Popup);
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(panel.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Tarvenix");
    EXPECT_EQ(window->parent(), application);
    const int index = application->indexOfChild(window);
    ASSERT_GE(index, 0);
    EXPECT_LT(index, application->childCount());
    EXPECT_EQ(application->child(index), window);
    // From a control inside up to the application, through the window.
    QAccessibleInterface* step = QAccessible::queryAccessibleInterface(
        const_cast<RoundIconButton*>(panel->view().refreshButton()));
    while (step && step != window) step = step->parent();
    EXPECT_EQ(step, window);

    panel->close();
    for (int i = 0; i < application->childCount(); ++i)
        EXPECT_NE(application->child(i), window) << "a closed popup is gone from the list";
}

// Text in the warning and error colours, and the weaker text steps, against the window and the
// card in both palettes.
struct PaletteCase {
    const char* name;
    QPalette palette;
};
void PrintTo(const PaletteCase& c, std::ostream* out) { *out << c.name; }

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x26, 0x26, 0x28));
    palette.setColor(QPalette::Base, QColor(0x1C, 0x1C, 0x1E));
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, QColor(0xF2, 0xF2, 0xF7));
    return palette;
}

QPalette lightPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    palette.setColor(QPalette::Base, Qt::white);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, Qt::black);
    return palette;
}

class TextContrast : public ::testing::TestWithParam<PaletteCase> {
  protected:
    void SetUp() override { testing::ensureQtApplication(); }
};

QColor flat(const QColor& colour, const QColor& background) {
    const qreal a = colour.alphaF();
    return QColor::fromRgbF(static_cast<float>(colour.redF() * a + background.redF() * (1 - a)),
                            static_cast<float>(colour.greenF() * a + background.greenF() * (1 - a)),
                            static_cast<float>(colour.blueF() * a + background.blueF() * (1 - a)));
}

TEST_P(TextContrast, IsReadableOnTheWindowAndTheCard) {
    const QPalette& palette = GetParam().palette;
    const QColor backgrounds[] = {Theme::windowBackground(palette), Theme::cardBackground(palette)};
    const std::pair<const char*, QColor> texts[] = {
        {"warning", Theme::warningText(palette)},
        {"error", Theme::errorText(palette)},
        {"secondary", Theme::secondary(palette)},
        {"tertiary", Theme::tertiary(palette)},
    };
    for (const QColor& background : backgrounds)
        for (const auto& [name, colour] : texts)
            EXPECT_GE(Theme::contrast(flat(colour, background), background),
                      Theme::kReadableContrast)
                << name << " on " << background.name().toStdString();
}

// GTK's Adwaita as Qt's GTK theme hands it over: text that is neither black nor white, so the
// weaker steps have less room.
QPalette adwaitaPalette(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x35, 0x35, 0x35) : QColor(0xF6, 0xF5, 0xF4));
    palette.setColor(QPalette::Base, dark ? QColor(0x2D, 0x2D, 0x2D) : Qt::white);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, dark ? QColor(0xEE, 0xEE, 0xEC) : QColor(0x2E, 0x34, 0x36));
    return palette;
}

INSTANTIATE_TEST_SUITE_P(Palettes, TextContrast,
                         ::testing::Values(PaletteCase{"light", lightPalette()},
                                           PaletteCase{"dark", darkPalette()},
                                           PaletteCase{"adwaita", adwaitaPalette(false)},
                                           PaletteCase{"adwaita_dark", adwaitaPalette(true)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextContrast, KeepsTheGivenColourWhereItIsAlreadyReadable) {
    testing::ensureQtApplication();
    EXPECT_EQ(Theme::warningText(darkPalette()), Theme::systemOrange);
    EXPECT_NE(Theme::warningText(lightPalette()), Theme::systemOrange);
}

struct WindowCase {
    const char* name;
    QSize size;
    QRect available;
    QRect expected;
};
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class TraylessWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(TraylessWindow, StaysInsideTheFreeArea) {
    EXPECT_EQ(PanelWindow::windowPlacement(GetParam().size, GetParam().available),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, TraylessWindow,
    ::testing::Values(
        // A 1280 × 800 screen with a 32-pixel top bar: centred in what is left.
        WindowCase{"small_screen", {360, 540}, {0, 32, 1280, 768}, {460, 146, 360, 540}},
        WindowCase{"taller_than_the_screen", {360, 900}, {0, 32, 1280, 768}, {460, 32, 360, 900}},
        WindowCase{"second_screen", {360, 400}, {1280, 0, 1024, 768}, {1612, 184, 360, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TraylessWindow, SaysWhyAndEndsTheProgramWhenClosed) {
    testing::StoreRig rig;
    testing::ensureQtApplication();
    rig.makeStore();
    rig.settle();
    PanelWindow panel(*rig.store, rig.settings, *rig.changes, PanelActions{});
    int closed = 0;
    panel.setOnClosedWithoutTray([&] { ++closed; });
    panel.setNoTray(true);
    panel.showAsWindow();
    ASSERT_TRUE(panel.noTrayNote()->isVisible());
    EXPECT_EQ(panel.noTrayNote()->text().toStdString(),
              "Tu escritorio no muestra iconos de bandeja: en GNOME instala la extensión "
              "AppIndicator.");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(panel.geometry())) << "on the offscreen screen";
    panel.close();
    EXPECT_EQ(closed, 1);

    // The popup opened from a tray shows no such line, and closing it ends nothing.
    panel.popUpAt(QPoint(300, 0));
    EXPECT_FALSE(panel.noTrayNote()->isVisible());
    panel.close();
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace tarvenix::ui
