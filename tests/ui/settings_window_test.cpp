#include "ui/windows/settings_window.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "build_config.h"
#include "codex/codex_stores.h"
#include "fakes/memory_keyring.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/login_item.h"
#include "platform/settings.h"
#include "settings/account_settings.h"
#include "settings/app_settings.h"
#include "settings/endpoints.h"
#include "settings/settings_keys.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"
#include "support/without_root_override.h"
#include "tray_app_rig.h"
#include "ui/change_notifier.h"
#include "ui/panel/panel_window.h"
#include "ui/qt_executor.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/plain_text_button.h"
#include "ui/widgets/round_icon_button.h"
#include "ui/windows/folder_sessions.h"
#include "ui/windows/general_settings_page.h"
#include "ui/windows/welcome_window.h"
#include "ui_test_support.h"
#include "update/update_checker.h"

namespace tarvenix::ui {
namespace {

namespace fs = std::filesystem;
using testing::countVisibleLabels;
using testing::spinUntil;

const QString kHelpUsed = QStringLiteral("Se muestra el porcentaje consumido (p. ej. 16 % usado).");
const QString kHelpLeft =
    QStringLiteral("Se muestra el porcentaje disponible (p. ej. 84 % restante).");

template <class W>
W* childWithText(const QWidget& root, const QString& text) {
    for (W* widget : root.findChildren<W*>())
        if (widget->text() == text) return widget;
    return nullptr;
}

QComboBox* pickerIn(const QWidget& root, const QString& sectionTitle) {
    for (QGroupBox* box : root.findChildren<QGroupBox*>())
        if (box->title() == sectionTitle) return box->findChild<QComboBox*>();
    return nullptr;
}

QStringList optionLabels(const QComboBox& picker) {
    QStringList labels;
    for (int i = 0; i < picker.count(); ++i) labels << picker.itemText(i);
    return labels;
}

// The settings window over a temporary home, with the real settings file, a real autostart
// folder and the real Qt executor; the update check is whatever the test plugs in.
class SettingsWindowTest : public ::testing::Test {
  protected:
    SettingsWindowTest()
        : settings(home.settingsPath()),
          autostart(home.path() / ".config" / "autostart"),
          loginItem(autostart / "tarvenix.desktop", "/usr/bin/tarvenix") {
        testing::ensureQtApplication();
    }
    ~SettingsWindowTest() override {
        if (window) spinUntil([&] { return !window->about().isChecking(); });
    }

    // What the About tab can do, each action written down by the test.
    AboutSettingsPage::Actions aboutActions(std::optional<ToolFolders> folders = std::nullopt) {
        return AboutSettingsPage::Actions{
            .checkForUpdate = [this] { return checkForUpdate ? checkForUpdate() : std::nullopt; },
            .openUrl = [this](const std::string& url) { openedUrls.push_back(url); },
            .openWelcome = [this] { ++welcomeOpened; },
            .folders = std::move(folders)};
    }
    SettingsWindow& open(AboutSettingsPage::Actions about) {
        window = std::make_unique<SettingsWindow>(
            SettingsWindow::Dependencies{.settings = settings,
                                         .loginItem = loginItem,
                                         .executor = executor,
                                         .about = std::move(about)},
            changes);
        window->show();
        return *window;
    }
    SettingsWindow& open(std::optional<ToolFolders> folders = std::nullopt) {
        return open(aboutActions(std::move(folders)));
    }

    // The folder is the test's own, outside the home, so it is named in full.
    QString loginError() const {
        return QStringLiteral("No se pudo cambiar. Comprueba que puedes escribir en ") +
               QString::fromStdString(autostart.string()) +
               QStringLiteral(" e inténtalo de nuevo.");
    }

    testing::TempHome home;
    Settings settings;
    fs::path autostart;
    LoginItem loginItem;
    ChangeNotifier changes{settings};
    QtExecutor executor;
    std::function<std::optional<UpdateInfo>()> checkForUpdate;
    std::vector<std::string> openedUrls;
    int welcomeOpened = 0;
    std::unique_ptr<SettingsWindow> window;
};

TEST_F(SettingsWindowTest, TheNoticesToggleTurnsTheThresholdsOffAndOn) {
    SettingsWindow& w = open();
    QCheckBox* notify =
        childWithText<QCheckBox>(w, QStringLiteral("Avisar al acercarse a un límite"));
    ASSERT_NE(notify, nullptr);
    const auto* group = qobject_cast<const QGroupBox*>(notify->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Avisos");
    EXPECT_TRUE(notify->isChecked()) << "a fresh installation notifies";
    notify->click();
    EXPECT_EQ(AppSettings::notifyThresholds(settings), std::vector<double>{});
    notify->click();
    EXPECT_EQ(AppSettings::notifyThresholds(settings), (std::vector<double>{80, 95}));
}

TEST_F(SettingsWindowTest, EveryGroupHasATitleAndEveryLabelItsControl) {
    SettingsWindow& w = open();
    for (const QGroupBox* group : w.findChildren<QGroupBox*>())
        EXPECT_FALSE(group->title().isEmpty());
    for (const QLabel* label : w.general().findChildren<QLabel*>()) {
        // Texts that only explain (the help line, the login message) stand alone.
        if (label->wordWrap()) continue;
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
    }
}

// A reader hears "Mostrar, cuadro combinado, Icono y porcentajes", and the window is a window.
TEST_F(SettingsWindowTest, ReadersFindAWindowAndPickersNamedByTheirLabels) {
    SettingsWindow& w = open();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Ajustes");
    const std::pair<const char*, const char*> pickers[] = {{"Bandeja del sistema", "Mostrar"},
                                                           {"Actualización", "Actualizar cada"}};
    for (const auto& [section, name] : pickers) {
        QComboBox* picker = pickerIn(w, QString::fromUtf8(section));
        ASSERT_NE(picker, nullptr) << section;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(picker);
        EXPECT_EQ(face->role(), QAccessible::ComboBox) << name;
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), name);
        EXPECT_EQ(face->text(QAccessible::Value), picker->currentText()) << name;
        ASSERT_EQ(face->childCount(), 1) << "the list of choices";
        EXPECT_EQ(face->child(0)->object(), picker->view());
    }
}

struct CloseKeys {
    const char* name;
    QKeyCombination keys;
};
void PrintTo(const CloseKeys& c, std::ostream* out) { *out << c.name; }

class SettingsWindowKeys : public SettingsWindowTest,
                           public ::testing::WithParamInterface<CloseKeys> {};

TEST_P(SettingsWindowKeys, CloseTheWindow) {
    SettingsWindow& w = open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QWidget* focus = w.focusWidget() ? w.focusWidget() : &w;
    QTest::keyClick(focus, GetParam().keys.key(), GetParam().keys.keyboardModifiers());
    EXPECT_TRUE(spinUntil([&] { return !w.isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsWindowKeys,
    ::testing::Values(CloseKeys{"escape", QKeyCombination(Qt::Key_Escape)},
                      CloseKeys{"control_w", QKeyCombination(Qt::ControlModifier, Qt::Key_W)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsWindowTest, HasTheTwoTabsAndAFreshInstallationShowsTheDefaults) {
    SettingsWindow& w = open();
    EXPECT_EQ(w.width(), SettingsWindow::kWidth);
    ASSERT_EQ(w.tabs().count(), 2);
    EXPECT_EQ(w.tabs().tabText(0), "General");
    EXPECT_EQ(w.tabs().tabText(1), "Acerca de");

    QWidget& general = w.general();
    for (const char* title : {"Servicios", "Bandeja del sistema", "Porcentaje", "Actualización"})
        EXPECT_NE(general.findChildren<QGroupBox*>().end(),
                  std::find_if(general.findChildren<QGroupBox*>().begin(),
                               general.findChildren<QGroupBox*>().end(),
                               [&](QGroupBox* box) { return box->title() == title; }))
            << title;
    EXPECT_FALSE(childWithText<QCheckBox>(general, "Abrir al iniciar sesión")->isChecked());
    EXPECT_TRUE(childWithText<QCheckBox>(general, "Claude Code")->isChecked());
    EXPECT_TRUE(childWithText<QCheckBox>(general, "Codex")->isChecked());

    QComboBox* style = pickerIn(general, "Bandeja del sistema");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(optionLabels(*style),
              QStringList({"Icono y porcentajes", "Solo icono", "Icono y el % más bajo"}));
    EXPECT_EQ(style->currentText(), "Icono y porcentajes");

    QComboBox* refresh = pickerIn(general, "Actualización");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(optionLabels(*refresh),
              QStringList({"1 min", "2 min", "5 min", "10 min", "15 min", "30 min"}));
    EXPECT_EQ(refresh->currentText(), "5 min");

    EXPECT_TRUE(childWithText<QPushButton>(general, "Restante")->isChecked());
    EXPECT_FALSE(childWithText<QPushButton>(general, "Usado")->isChecked());
    EXPECT_EQ(countVisibleLabels(&general, kHelpLeft), 1);
    EXPECT_EQ(countVisibleLabels(&general, loginError()), 0);
    // Showing the window wrote nothing: a fresh installation still has no settings file.
    EXPECT_FALSE(fs::exists(settings.path()));
}

struct ControlCase {
    const char* name;
    std::function<void(QWidget& general)> act;
    std::function<bool(const Settings&)> written;
};

TEST_F(SettingsWindowTest, EveryControlWritesItsKeyAtOnce) {
    SettingsWindow& w = open();
    QWidget& general = w.general();
    const std::vector<ControlCase> cases = {
        {"hide Claude Code",
         [](QWidget& g) { childWithText<QCheckBox>(g, "Claude Code")->click(); },
         [](const Settings& s) { return s.readBool(SettingsKeys::kShowClaude) == false; }},
        {"hide Codex", [](QWidget& g) { childWithText<QCheckBox>(g, "Codex")->click(); },
         [](const Settings& s) { return s.readBool(SettingsKeys::kShowCodex) == false; }},
        {"show Codex again", [](QWidget& g) { childWithText<QCheckBox>(g, "Codex")->click(); },
         [](const Settings& s) { return s.readBool(SettingsKeys::kShowCodex) == true; }},
        {"the icon alone",
         [](QWidget& g) { pickerIn(g, "Bandeja del sistema")->setCurrentIndex(1); },
         [](const Settings& s) { return s.readString(SettingsKeys::kMenuBarStyle) == "iconOnly"; }},
        {"the lowest percentage",
         [](QWidget& g) { pickerIn(g, "Bandeja del sistema")->setCurrentIndex(2); },
         [](const Settings& s) {
             return s.readString(SettingsKeys::kMenuBarStyle) == "iconAndWorst";
         }},
        {"used", [](QWidget& g) { childWithText<QPushButton>(g, "Usado")->click(); },
         [](const Settings& s) { return s.readString(SettingsKeys::kPercentMode) == "used"; }},
        {"left again", [](QWidget& g) { childWithText<QPushButton>(g, "Restante")->click(); },
         [](const Settings& s) { return s.readString(SettingsKeys::kPercentMode) == "remaining"; }},
        {"every 15 minutes", [](QWidget& g) { pickerIn(g, "Actualización")->setCurrentIndex(4); },
         [](const Settings& s) { return s.readInt(SettingsKeys::kRefreshIntervalMinutes) == 15; }},
        {"every minute", [](QWidget& g) { pickerIn(g, "Actualización")->setCurrentIndex(0); },
         [](const Settings& s) { return s.readInt(SettingsKeys::kRefreshIntervalMinutes) == 1; }},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(general);
        // Read straight from the file, with no event processed in between.
        EXPECT_TRUE(c.written(Settings(settings.path())));
    }
}

// A typo in the file: a banner until it parses; the file is replaced only by a choice made here,
// and then kept beside.
TEST_F(SettingsWindowTest, AFileThatDoesNotParseHasABannerUntilItIsMendedOrAChoiceReplacesIt) {
    const std::string typo = "{\n  \"showCodex\": false,\n}\n";
    home.write(".config/tarvenix/settings.json", typo);
    SettingsWindow& w = open();
    const QString warning = QStringLiteral("Aviso: no pude leer los ajustes de ") +
                            QString::fromStdString(settings.path().string()) +
                            QStringLiteral(
                                " (línea 3): sobra una coma antes de «}»; uso los "
                                "valores por omisión.");
    EXPECT_TRUE(w.unreadableBanner().isVisible());
    EXPECT_EQ(w.unreadableBanner().text(), warning);
    EXPECT_EQ(home.read(".config/tarvenix/settings.json"), typo);

    // Mended by hand: the banner goes at the next look, on its own.
    home.write(".config/tarvenix/settings.json", "{\"showCodex\": false}\n");
    EXPECT_TRUE(spinUntil([&] { return !w.unreadableBanner().isVisible(); }, 5000));

    // Broken again, then a choice made in the window.
    home.write(".config/tarvenix/settings.json", typo);
    EXPECT_TRUE(spinUntil([&] { return w.unreadableBanner().isVisible(); }, 5000));
    childWithText<QPushButton>(w.general(), "Usado")->click();
    EXPECT_EQ(home.read(".config/tarvenix/settings.json.bad"), typo);
    EXPECT_EQ(Settings(settings.path()).readString(SettingsKeys::kPercentMode), "used");
    EXPECT_TRUE(spinUntil([&] { return !w.unreadableBanner().isVisible(); }, 5000));
}

TEST_F(SettingsWindowTest, TheHelpTextFollowsTheStoredModeAndTheSegment) {
    struct Stored {
        std::optional<std::string> value;
        const QString& help;
    };
    for (const Stored& stored :
         {Stored{"used", kHelpUsed}, Stored{"remaining", kHelpLeft}, Stored{"USED", kHelpLeft},
          Stored{"bogus", kHelpLeft}, Stored{std::nullopt, kHelpLeft}}) {
        SCOPED_TRACE(stored.value.value_or("(absent)"));
        if (stored.value)
            settings.write(SettingsKeys::kPercentMode, *stored.value);
        else
            settings.remove(SettingsKeys::kPercentMode);
        SettingsWindow& w = open();
        EXPECT_EQ(countVisibleLabels(&w.general(), stored.help), 1);
    }

    SettingsWindow& w = open();
    childWithText<QPushButton>(w.general(), "Usado")->click();
    EXPECT_EQ(countVisibleLabels(&w.general(), kHelpUsed), 1);
    childWithText<QPushButton>(w.general(), "Restante")->click();
    EXPECT_EQ(countVisibleLabels(&w.general(), kHelpLeft), 1);
}

TEST_F(SettingsWindowTest, AChangeMadeElsewhereReachesAnOpenWindow) {
    SettingsWindow& w = open();
    AppSettings::setShown(settings, ServiceId::codex, false);
    AppSettings::setRefreshIntervalMinutes(settings, 30);
    EXPECT_TRUE(
        spinUntil([&] { return !childWithText<QCheckBox>(w.general(), "Codex")->isChecked(); }));
    EXPECT_TRUE(spinUntil(
        [&] { return pickerIn(w.general(), "Actualización")->currentText() == "30 min"; }));
}

// The update check stamps the settings from a worker thread, and the settings tell their
// listeners from a copy of the list made before they let go of their lock, so a listener can be
// told after it unsubscribed. Here a listener of the test's own, first in the list, holds the
// writer inside such an announcement while the window closes; the sanitizer build turns any
// call into the destroyed window or notifier into a failure.
TEST_F(SettingsWindowTest, AWindowClosedWhileAWriterIsAnnouncingIsNeverReached) {
    for (const bool ownNotifier : {true, false}) {
        SCOPED_TRACE(ownNotifier ? "a notifier that goes with the window" : "a shared notifier");
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        bool first = true;
        const int holder = settings.subscribe([&](std::string_view key) {
            if (key != SettingsKeys::kLastUpdateCheck || !std::exchange(first, false)) return;
            entered.set_value();
            released.wait_for(std::chrono::seconds(10));
        });
        auto own = ownNotifier ? std::make_unique<ChangeNotifier>(settings) : nullptr;
        auto closing = std::make_unique<SettingsWindow>(
            SettingsWindow::Dependencies{
                .settings = settings, .loginItem = loginItem, .executor = executor, .about = {}},
            own ? *own : changes);
        closing->show();

        // Another value each round, so the write is a change.
        std::thread writer(
            [&] { settings.write(SettingsKeys::kLastUpdateCheck, ownNotifier ? 1 : 2); });
        EXPECT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)),
                  std::future_status::ready);
        closing->close();
        closing.reset();
        own.reset();
        release.set_value();
        writer.join();
        settings.unsubscribe(holder);
        QCoreApplication::processEvents();
    }

    // A window open now still hears what another thread writes.
    SettingsWindow& w = open();
    std::thread([&] { AppSettings::setShown(settings, ServiceId::codex, false); }).join();
    EXPECT_TRUE(
        spinUntil([&] { return !childWithText<QCheckBox>(w.general(), "Codex")->isChecked(); }));
}

TEST_F(SettingsWindowTest, ALoginItemThatCannotBeWrittenShowsTheRealStateAndTheMessage) {
    fs::create_directories(autostart);
    fs::permissions(autostart, fs::perms::owner_read | fs::perms::owner_exec);
    SettingsWindow& w = open();
    QCheckBox* toggle = childWithText<QCheckBox>(w.general(), "Abrir al iniciar sesión");
    {
        testing::WithoutRootOverride asAnyUser;
        toggle->click();
    }
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(loginItem.isEnabled());
    EXPECT_EQ(countVisibleLabels(&w.general(), loginError()), 1);

    // Once it can be written it works, and the message stays until the window is built again.
    fs::permissions(autostart, fs::perms::owner_all);
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(loginItem.isEnabled());
    EXPECT_EQ(countVisibleLabels(&w.general(), loginError()), 1);

    SettingsWindow& again = open();
    EXPECT_TRUE(childWithText<QCheckBox>(again.general(), "Abrir al iniciar sesión")->isChecked());
    EXPECT_EQ(countVisibleLabels(&again.general(), loginError()), 0);
    childWithText<QCheckBox>(again.general(), "Abrir al iniciar sesión")->click();
    EXPECT_FALSE(loginItem.isEnabled());
}

TEST(LoginItemFailureText, NamesTheFolderWithATildeForTheHome) {
    struct Case {
        const char* folder;
        const char* home;
        const char* shown;
    };
    for (const Case& c : {
             Case{"/home/ana/.config/autostart", "/home/ana", "~/.config/autostart"},
             Case{"/home/ana/.config/autostart", "/home/ana/", "~/.config/autostart"},
             Case{"/home/ana", "/home/ana", "~"},
             Case{"/home/anabel/.config/autostart", "/home/ana", "/home/anabel/.config/autostart"},
             Case{"/srv/config/autostart", "/home/ana", "/srv/config/autostart"},
             Case{"/etc/xdg/autostart", "/", "/etc/xdg/autostart"},
             Case{"/home/ana/.config/autostart", "", "/home/ana/.config/autostart"},
         }) {
        SCOPED_TRACE(std::string(c.folder) + " in " + c.home);
        EXPECT_EQ(GeneralSettingsPage::loginItemFailureText(c.folder, c.home),
                  QStringLiteral("No se pudo cambiar. Comprueba que puedes escribir en ") +
                      QString::fromUtf8(c.shown) + QStringLiteral(" e inténtalo de nuevo."));
    }
}

TEST_F(SettingsWindowTest, TheAboutTabShowsTheFoldersInUse) {
    auto folderLines = [](const QWidget& page) {
        std::vector<QString> texts;
        for (const QLabel* label : page.findChildren<QLabel*>(QStringLiteral("folder")))
            texts.push_back(label->text());
        return texts;
    };
    EXPECT_TRUE(folderLines(open().about()).empty());
    SettingsWindow& w = open(ToolFolders{"/data/codex", home.path() / ".claude"});
    EXPECT_EQ(
        folderLines(w.about()),
        (std::vector<QString>{QStringLiteral("Codex: /data/codex"),
                              QStringLiteral("Claude Code: ") +
                                  QString::fromStdString((home.path() / ".claude").string())}));
}

TEST_F(SettingsWindowTest, TheAboutTabNamesTheBuiltVersion) {
    SettingsWindow& w = open();
    EXPECT_EQ(countVisibleLabels(&w.about(), QStringLiteral("Versión ") + Build::kVersion), 1);
    EXPECT_EQ(AboutSettingsPage::versionText(""), "Versión dev");
    EXPECT_EQ(AboutSettingsPage::versionText(nullptr), "Versión dev");
    EXPECT_EQ(AboutSettingsPage::versionText("1.4.0"), "Versión 1.4.0");

    childWithText<PlainTextButton>(w.about(), "Ver guía de bienvenida")->click();
    EXPECT_EQ(welcomeOpened, 1);
}

TEST_F(SettingsWindowTest, WithoutAFeedTheCheckIsOffAndTheTabSaysWhereUpdatesComeFrom) {
    AboutSettingsPage::Actions withoutFeed = aboutActions();
    withoutFeed.checkForUpdate = {};
    open(std::move(withoutFeed));
    QPushButton* button = childWithText<QPushButton>(window->about(), "Buscar actualizaciones");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    button->click();
    EXPECT_FALSE(window->about().isChecking());
    EXPECT_EQ(countVisibleLabels(&window->about(),
                                 QStringLiteral("Sin fuente de actualizaciones: las "
                                                "actualizaciones llegan con tu gestor de "
                                                "paquetes.")),
              1);
}

// The Cuentas tab over the temporary home, with the tools' stores as the program checks them and
// a folder chooser that answers what the test says.
class AccountsTabTest : public SettingsWindowTest {
  protected:
    // A look still running reads the keyring, which goes before the window.
    ~AccountsTabTest() override {
        if (window && window->accounts())
            spinUntil([&] { return !window->accounts()->isLooking(); });
    }
    SettingsWindow& openAccounts() {
        AboutSettingsPage::Actions about = aboutActions();
        window = std::make_unique<SettingsWindow>(
            SettingsWindow::Dependencies{
                .settings = settings,
                .loginItem = loginItem,
                .executor = executor,
                .about = std::move(about),
                .accounts =
                    AccountsSettingsPage::Sources{
                        .home = home.path(),
                        .firsts = {{ServiceId::claude, home.path() / ".claude", {}},
                                   {ServiceId::codex, home.path() / ".codex", {}}},
                        .holds = folderSessions(keyring),
                        .chooseFolder =
                            [this](QWidget*, const fs::path& start) {
                                chooserStarts.push_back(start);
                                return chosen;
                            }},
            },
            changes);
        window->show();
        settle();
        return *window;
    }
    // Lets the looks at folders end and the rows follow the settings.
    void settle() {
        EXPECT_TRUE(spinUntil([&] { return !window->accounts()->isLooking(); }));
        QCoreApplication::processEvents();
    }
    std::vector<QString> labelsNamed(const char* objectName) const {
        std::vector<QString> texts;
        for (const QLabel* label : window->accounts()->findChildren<QLabel*>(objectName))
            texts.push_back(label->text());
        return texts;
    }
    QString message() const {
        const QLabel* label = window->accounts()->findChild<QLabel*>("accountsMessage");
        return label->isVisibleTo(window->accounts()) ? label->text() : QString();
    }
    nlohmann::json stored() const {
        return Settings(settings.path()).readJson(SettingsKeys::kAccounts).value_or(nullptr);
    }
    void clickAdd() {
        childWithText<QPushButton>(*window->accounts(), QStringLiteral("Añadir carpeta…"))->click();
        settle();
    }

    testing::MemoryKeyring keyring;
    std::optional<fs::path> chosen;
    std::vector<fs::path> chooserStarts;
};

TEST_F(AccountsTabTest, AChosenFolderIsAddedRenamedAndRemoved) {
    home.write(".claude/.credentials.json", "{}");
    home.write("work-claude/.credentials.json", "{}");
    home.write("notes/list.txt", "x");
    SettingsWindow& w = openAccounts();
    ASSERT_EQ(w.tabs().count(), 3);
    EXPECT_EQ(w.tabs().tabText(1), "Cuentas");
    EXPECT_EQ(labelsNamed("accountFolder"), (std::vector<QString>{"~/.claude", "~/.codex"}));
    EXPECT_TRUE(labelsNamed("suggestionFolder").empty());

    // Cancelled: nothing happens.
    clickAdd();
    EXPECT_EQ(chooserStarts, std::vector<fs::path>{home.path()});
    EXPECT_EQ(message(), "");

    chosen = home.path() / "notes";
    clickAdd();
    EXPECT_EQ(message(), "No encontré una sesión de Claude Code ni de Codex en ~/notes.");
    EXPECT_FALSE(fs::exists(settings.path()));

    chosen = home.path() / "work-claude";
    clickAdd();
    EXPECT_EQ(message(), "");
    EXPECT_EQ(stored(),
              nlohmann::json::parse(R"([{"service":"claude","folder":"~/work-claude"}])"));
    EXPECT_TRUE(spinUntil([&] {
        return labelsNamed("accountFolder") ==
               std::vector<QString>{"~/.claude", "~/work-claude", "~/.codex"};
    }));

    for (const fs::path& again : {home.path() / "work-claude", home.path() / ".claude"}) {
        chosen = again;
        clickAdd();
        EXPECT_EQ(message(),
                  QString::fromStdString(folderText(again, home.path())) + " ya está en la lista.");
    }
    EXPECT_EQ(stored().size(), 1u);

    auto* name = w.accounts()->findChild<QLineEdit*>("accountName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "work-claude");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Trabajo");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(stored(), nlohmann::json::parse(
                            R"([{"service":"claude","folder":"~/work-claude","name":"Trabajo"}])"));
    // Back to the folder's name, which the list then leaves out.
    QCoreApplication::processEvents();
    name->selectAll();
    QTest::keyClicks(name, "work-claude");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(stored(),
              nlohmann::json::parse(R"([{"service":"claude","folder":"~/work-claude"}])"));

    childWithText<QPushButton>(*w.accounts(), "Quitar")->click();
    EXPECT_EQ(stored(), nlohmann::json::array());
    EXPECT_TRUE(spinUntil([&] {
        return labelsNamed("accountFolder") == std::vector<QString>{"~/.claude", "~/.codex"};
    }));
}

TEST_F(AccountsTabTest, ASuggestionIsAddedByItsButtonAlone) {
    home.write(".claude/.credentials.json", "{}");
    home.write(".claude-work/.credentials.json", "{}");
    home.write(".codex-personal/config.toml", "cli_auth_credentials_store = \"keyring\"\n");
    keyring.insert({"Codex Auth",
                    std::nullopt,
                    "{}",
                    {{"username", CodexStores::keyringKey(home.path() / ".codex-personal")}}});
    SettingsWindow& w = openAccounts();
    EXPECT_EQ(labelsNamed("suggestionFolder"),
              (std::vector<QString>{"~/.claude-work", "~/.codex-personal"}));
    EXPECT_FALSE(fs::exists(settings.path())) << "nothing is added by being found";

    QPushButton* add = nullptr;
    for (QPushButton* button : w.accounts()->findChildren<QPushButton*>())
        if (button->text() == "Añadir" && button->accessibleDescription() == "~/.codex-personal")
            add = button;
    ASSERT_NE(add, nullptr);
    add->click();
    EXPECT_EQ(stored(),
              nlohmann::json::parse(R"([{"service":"codex","folder":"~/.codex-personal"}])"));
    EXPECT_TRUE(spinUntil([&] {
        settle();
        return labelsNamed("suggestionFolder") == std::vector<QString>{"~/.claude-work"};
    }));
    EXPECT_EQ(labelsNamed("accountFolder"),
              (std::vector<QString>{"~/.claude", "~/.codex", "~/.codex-personal"}));
}

// An entry written by hand that is not an account is said, as the tooltip says it, and stays.
TEST_F(AccountsTabTest, AnIgnoredEntryIsSaidAndKeptByTheEdits) {
    home.write("work/.credentials.json", "{}");
    ASSERT_TRUE(settings.write(SettingsKeys::kAccounts,
                               nlohmann::json::parse(R"([{"service":"gemini","folder":"~/g"}])")));
    openAccounts();
    const auto* warnings = window->accounts()->findChild<QLabel*>("accountWarnings");
    EXPECT_TRUE(warnings->isVisibleTo(window->accounts()));
    EXPECT_EQ(warnings->text().toStdString(),
              "Aviso: " + AccountSettings::read(settings, home.path()).warnings.at(0));
    chosen = home.path() / "work";
    clickAdd();
    EXPECT_EQ(stored(), nlohmann::json::parse(R"([{"service":"gemini","folder":"~/g"},
                                                  {"service":"claude","folder":"~/work"}])"));
}

TEST_F(AccountsTabTest, ASettingsFileThatCannotBeWrittenIsSaidAndTheButtonStaysUsable) {
    home.write(".claude-work/.credentials.json", "{}");
    fs::create_directories(settings.path().parent_path());
    SettingsWindow& w = openAccounts();
    QPushButton* add = childWithText<QPushButton>(*w.accounts(), "Añadir");
    ASSERT_NE(add, nullptr);
    fs::permissions(settings.path().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        testing::WithoutRootOverride asAnyUser;
        add->click();
    }
    fs::permissions(settings.path().parent_path(), fs::perms::owner_all);
    EXPECT_EQ(message(), "No pude guardar los ajustes en " +
                             QString::fromStdString(settings.path().string()) + ".");
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(fs::exists(settings.path()));
}

// The tray program offers the check only when a feed host is set.
TEST(SettingsWindowInAppTest, TheUpdateButtonFollowsTheFeedSetting) {
    for (bool withFeed : {false, true}) {
        SCOPED_TRACE(withFeed ? "with a feed" : "without a feed");
        testing::TrayAppRig rig;
        AppSettings::setHasShownWelcome(rig.settings, true);
        if (withFeed) rig.settings.write(SettingsKeys::kUpdateFeedHost, "127.0.0.1:9");
        rig.make(QDBusConnection(QStringLiteral("no-bus")));
        rig.app->start();
        rig.settle();
        rig.app->openSettings();
        ASSERT_NE(rig.app->settingsWindow(), nullptr);
        QPushButton* button = childWithText<QPushButton>(rig.app->settingsWindow()->about(),
                                                         "Buscar actualizaciones");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), withFeed);
    }
}

// The real checker against the loopback feed.
class UpdateCheckTest : public SettingsWindowTest {
  protected:
    UpdateCheckTest()
        : http(CurlHttpClient::Options{testing::TlsTestServer::caBundle(), "Tarvenix/test"}) {
        CurlHttpClient::globalInit();
        settings.write(SettingsKeys::kUpdateFeedHost, server.host());
        checkForUpdate = [this] { return UpdateChecker::check(http, settings, clock); };
    }

    void feed(const std::string& body) {
        server.script("GET", "/api/version.json", {testing::ScriptedResponse::json(200, body)});
    }

    // Presses the button and waits for the answer; the state while it runs is checked on the way.
    QString pressCheck(SettingsWindow& w) {
        w.tabs().setCurrentIndex(1);
        QPushButton* button = nullptr;
        for (QPushButton* candidate : w.about().findChildren<QPushButton*>())
            if (candidate->text() == "Buscar actualizaciones") button = candidate;
        EXPECT_NE(button, nullptr);
        if (!button) return {};
        button->click();
        // Until the event loop turns, no answer can have arrived: the check is running.
        EXPECT_TRUE(w.about().isChecking());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_TRUE(w.about().findChild<BusyIndicator*>()->isVisibleTo(&w.about()));
        EXPECT_EQ(w.about().findChild<QLabel*>("updateResult")->isVisibleTo(&w.about()), false);
        button->click();  // disabled: a second check cannot start
        EXPECT_TRUE(spinUntil([&] { return !w.about().isChecking(); }, 20'000));
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->text(), "Buscar actualizaciones");
        EXPECT_FALSE(w.about().findChild<BusyIndicator*>()->isVisibleTo(&w.about()));
        QLabel* result = w.about().findChild<QLabel*>("updateResult");
        return result->isVisibleTo(&w.about()) ? result->text() : QString();
    }

    testing::TlsTestServer server;
    CurlHttpClient http;
    SystemClock clock;
};

TEST_F(UpdateCheckTest, ANewerVersionIsAnnouncedAndItsPageOpened) {
    feed(R"({"version":"2.0","download_url":"https://tarvenix.example/download/2.0"})");
    SettingsWindow& w = open();
    EXPECT_EQ(pressCheck(w), "Nueva versión 2.0 disponible");
    EXPECT_EQ(openedUrls, std::vector<std::string>({"https://tarvenix.example/download/2.0"}));
    EXPECT_EQ(server.requestsTo("/api/version.json").size(), 1u);
}

TEST_F(UpdateCheckTest, NoNewerVersionAndAFailedCheckReadTheSame) {
    SettingsWindow& w = open();
    feed(R"({"version":"0.0.1","download_url":"https://tarvenix.example/download"})");
    EXPECT_EQ(pressCheck(w), "Tienes la versión más reciente");
    server.script("GET", "/api/version.json", {testing::ScriptedResponse::json(500, "{}")});
    EXPECT_EQ(pressCheck(w), "Tienes la versión más reciente");
    EXPECT_TRUE(openedUrls.empty());
}

// The panel's gear opens this window over everything; its link opens the welcome window.
TEST(SettingsWindowInAppTest, OpensFromThePanelAndLeadsToTheWelcomeWindow) {
    testing::TrayAppRig rig;
    AppSettings::setHasShownWelcome(rig.settings, true);
    rig.make(QDBusConnection(QStringLiteral("no-bus")));
    rig.app->start();
    rig.settle();
    rig.app->panel().popUpAt(QPoint(200, 0));
    RoundIconButton* gear = nullptr;
    for (RoundIconButton* button : rig.app->panel().findChildren<RoundIconButton*>())
        if (button->toolTip() == "Ajustes") gear = button;
    ASSERT_NE(gear, nullptr);
    gear->click();
    ASSERT_NE(rig.app->settingsWindow(), nullptr);
    EXPECT_TRUE(rig.app->settingsWindow()->isVisible());
    EXPECT_FALSE(rig.app->panel().isVisible());
    EXPECT_NE(rig.app->settingsWindow()->accounts(), nullptr) << "the Cuentas tab";

    childWithText<PlainTextButton>(rig.app->settingsWindow()->about(), "Ver guía de bienvenida")
        ->click();
    EXPECT_TRUE(testing::spinUntil([&] { return rig.app->welcomeWindow() != nullptr; }));
    ASSERT_NE(rig.app->welcomeWindow(), nullptr);
    EXPECT_TRUE(rig.app->welcomeWindow()->isVisible());
}

}  // namespace
}  // namespace tarvenix::ui
