#include "ui/windows/welcome_window.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include "fakes/memory_keyring.h"
#include "platform/secret_service_keyring.h"
#include "settings/app_settings.h"
#include "support/secret_tool.h"
#include "support/temp_home.h"
#include "tray_app_rig.h"
#include "ui/panel/panel_window.h"
#include "ui/tray/tray_controller.h"
#include "ui/widgets/icon_view.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

using testing::countVisibleLabels;
using testing::ensureQtApplication;
using testing::MemoryKeyring;

const QString kClaudeHint =
    QStringLiteral("Instala Claude Code y ejecuta `claude` para iniciar sesión.");
const QString kCodexHint = QStringLiteral("Instala Codex y ejecuta `codex login`.");
const QString kMissingBoth =
    QStringLiteral("La app necesita al menos uno de los dos para tener algo que mostrar.");

enum class KeyringItem { none, unlocked, locked, otherService };

struct DetectionCase {
    const char* name;
    KeyringItem keyringItem;
    std::optional<std::string> claudeFile;  // contents of .claude/.credentials.json
    std::optional<std::string> codexFile;   // contents of .codex/auth.json
    bool claude;
    bool codex;
};

void PrintTo(const DetectionCase& c, std::ostream* out) { *out << c.name; }

class WelcomeDetection : public ::testing::TestWithParam<DetectionCase> {};

// The icon names the service rows show, in order: a check mark or a cross each.
std::vector<QString> rowIcons(const QWidget& window) {
    std::vector<QString> names;
    for (const IconView* icon : window.findChildren<IconView*>()) {
        if (icon->iconName() == "checkmark-circle-fill" || icon->iconName() == "xmark-circle")
            names.push_back(icon->iconName());
    }
    return names;
}

TEST_P(WelcomeDetection, ShowsWhatWasFoundAndHintsForWhatWasNot) {
    ensureQtApplication();
    const DetectionCase& c = GetParam();
    testing::TempHome home;
    MemoryKeyring keyring;
    if (c.keyringItem == KeyringItem::otherService)
        keyring.insert({"Tarvenix.claude-oauth", std::string("oauth"), "{}"});
    if (c.keyringItem == KeyringItem::unlocked || c.keyringItem == KeyringItem::locked)
        keyring.insert(
            {"Claude Code-credentials", std::string("someone"), R"({"claudeAiOauth":{}})"});
    keyring.setLocked(c.keyringItem == KeyringItem::locked);
    if (c.claudeFile) home.write(".claude/.credentials.json", *c.claudeFile);
    if (c.codexFile) home.write(".codex/auth.json", *c.codexFile);

    WelcomeWindow window(DetectedServices::detect(keyring, ToolFolders{}.under(home.path())));
    EXPECT_EQ(window.detected().claude, c.claude);
    EXPECT_EQ(window.detected().codex, c.codex);

    EXPECT_EQ(countVisibleLabels(&window, "Claude Code"), 1);
    EXPECT_EQ(countVisibleLabels(&window, "Codex"), 1);
    EXPECT_EQ(countVisibleLabels(&window, kClaudeHint), c.claude ? 0 : 1);
    EXPECT_EQ(countVisibleLabels(&window, kCodexHint), c.codex ? 0 : 1);
    EXPECT_EQ(countVisibleLabels(&window, kMissingBoth), !c.claude && !c.codex ? 1 : 0);
    const std::vector<QString> icons = rowIcons(window);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0], c.claude ? "checkmark-circle-fill" : "xmark-circle");
    EXPECT_EQ(icons[1], c.codex ? "checkmark-circle-fill" : "xmark-circle");
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, WelcomeDetection,
    ::testing::Values(
        DetectionCase{"neither", KeyringItem::none, std::nullopt, std::nullopt, false, false},
        DetectionCase{"only_the_codex_file", KeyringItem::none, std::nullopt, R"({"tokens":{}})",
                      false, true},
        DetectionCase{"an_empty_codex_file", KeyringItem::none, std::nullopt, "", false, true},
        DetectionCase{"a_codex_file_that_is_not_json", KeyringItem::none, std::nullopt, "not json",
                      false, true},
        DetectionCase{"the_claude_keyring_item_alone", KeyringItem::unlocked, std::nullopt,
                      std::nullopt, true, false},
        // Seen without unlocking: the window must never wait behind an unlock prompt.
        DetectionCase{"a_locked_claude_keyring_item", KeyringItem::locked, std::nullopt,
                      std::nullopt, true, false},
        DetectionCase{"the_claude_file_alone", KeyringItem::none, "", std::nullopt, true, false},
        DetectionCase{"only_our_own_copy_in_the_keyring", KeyringItem::otherService, std::nullopt,
                      std::nullopt, false, false},
        DetectionCase{"both", KeyringItem::unlocked, std::nullopt, "{}", true, true}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) {
        return std::string(info.param.name);
    });

enum class Place {
    codexFileElsewhere,
    claudeFileElsewhere,
    codexItem,
    otherFolderItem,
    codexApiKey
};

struct SourceDetectionCase {
    const char* name;
    Place place;
    bool claude;
    bool codex;
    bool codexApiKey = false;
};
void PrintTo(const SourceDetectionCase& c, std::ostream* out) { *out << c.name; }

class WelcomeSourceDetection : public ::testing::TestWithParam<SourceDetectionCase> {};

// Against the private Secret Service: the window looks where the fetches read.
TEST_P(WelcomeSourceDetection, FindsTheSessionsWhereverTheToolsKeepThem) {
    if (std::string why = testing::whyNoTestSecretService(); !why.empty()) GTEST_SKIP() << why;
    ensureQtApplication();
    const SourceDetectionCase& c = GetParam();
    testing::TempHome home;
    SecretServiceKeyring::Options options = SecretServiceKeyring::optionsFromEnvironment();
    options.mayPrompt = false;
    SecretServiceKeyring keyring(options);
    ToolFolders folders{home.path() / "data" / "codex", home.path() / "data" / "claude"};
    std::filesystem::create_directories(folders.codex);
    std::filesystem::create_directories(home.path() / "other");

    std::optional<testing::Attributes> item;
    const std::string key = testing::codexKeyFromShell(folders.codex);
    switch (c.place) {
        case Place::codexFileElsewhere:
            home.write("data/codex/auth.json", "{}");
            home.write(".claude/.credentials.json", "{}");  // the default folder is not in use
            break;
        case Place::claudeFileElsewhere:
            home.write("data/claude/.credentials.json", "{}");
            home.write(".codex/auth.json", "{}");
            break;
        case Place::codexItem:
            home.write("data/codex/config.toml", "cli_auth_credentials_store = \"keyring\"\n");
            item = {{"service", "Codex Auth"}, {"username", key}, {"target", "default"}};
            break;
        case Place::codexApiKey:
            home.write("data/codex/auth.json", testing::fixture("codex-auth-apikey.json"));
            break;
        case Place::otherFolderItem:
            home.write("data/codex/config.toml", "cli_auth_credentials_store = \"keyring\"\n");
            item = {{"service", "Codex Auth"},
                    {"username", testing::codexKeyFromShell(home.path() / "other")}};
            break;
    }
    if (item) {
        ASSERT_TRUE(testing::secretToolStore(*item, "{}"));
    }

    DetectedServices found = DetectedServices::detect(keyring, folders);
    if (item) testing::secretToolClear(*item);
    EXPECT_EQ(found.claude, c.claude);
    EXPECT_EQ(found.codex, c.codex);
    EXPECT_EQ(found.codexApiKey, c.codexApiKey);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, WelcomeSourceDetection,
    ::testing::Values(
        SourceDetectionCase{"a_codex_file_in_a_relocated_folder", Place::codexFileElsewhere, false,
                            true},
        SourceDetectionCase{"a_claude_file_in_a_relocated_folder", Place::claudeFileElsewhere, true,
                            false},
        SourceDetectionCase{"a_keyring_only_codex_login", Place::codexItem, false, true},
        SourceDetectionCase{"an_item_of_another_codex_folder", Place::otherFolderItem, false,
                            false},
        // Found, with the hint that an API key shows no plan limits.
        SourceDetectionCase{"an_api_key_codex_login", Place::codexApiKey, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Folders beside the defaults that hold a session are named, those already accounts left out.
TEST(WelcomeWindowTest, NamesTheFoldersThatCouldBeMoreAccounts) {
    ensureQtApplication();
    testing::TempHome home;
    MemoryKeyring keyring;
    home.write(".claude/.credentials.json", "{}");
    home.write(".claude-work/.credentials.json", "{}");
    home.write(".codex-personal/auth.json", "{}");
    const ToolFolders folders = ToolFolders{}.under(home.path());
    auto line = [](const WelcomeWindow& window) {
        const auto* label = window.findChild<QLabel*>("moreAccounts");
        return label && label->isVisibleTo(&window) ? label->text() : QString();
    };

    EXPECT_EQ(line(WelcomeWindow(DetectedServices::detect(keyring, folders))), "");
    EXPECT_EQ(line(WelcomeWindow(DetectedServices::detect(keyring, folders, home.path(), {}))),
              "También hay sesiones en ~/.claude-work (Claude Code) y ~/.codex-personal (Codex); "
              "añádelas en Ajustes › Cuentas.");
    const std::vector<Account> listed = {
        {ServiceId::claude, home.path() / ".claude-work", "Trabajo"}};
    EXPECT_EQ(line(WelcomeWindow(DetectedServices::detect(keyring, folders, home.path(), listed))),
              "También hay una sesión en ~/.codex-personal (Codex); añádela en Ajustes › Cuentas.");
}

TEST(WelcomeWindowTest, IsTheBienvenidaWindowAndReturnClosesIt) {
    ensureQtApplication();
    testing::TempHome home;
    MemoryKeyring keyring;
    WelcomeWindow window(DetectedServices::detect(keyring, ToolFolders{}.under(home.path())));
    EXPECT_EQ(window.windowTitle(), "Bienvenida");
    EXPECT_EQ(window.width(), WelcomeWindow::kWidth);
    EXPECT_EQ(countVisibleLabels(&window, "¡Tarvenix ya está corriendo!"), 1);
    EXPECT_EQ(countVisibleLabels(&window, "Servicios detectados en este equipo"), 1);
    EXPECT_EQ(countVisibleLabels(&window,
                                 "Busca el <b>velocímetro</b> en la bandeja del sistema de tu "
                                 "panel y haz clic para ver tus límites."),
              1);
    EXPECT_EQ(countVisibleLabels(&window,
                                 "¿No lo ves? En GNOME instala y activa la extensión "
                                 "AppIndicator; en XFCE añade al panel el complemento de "
                                 "indicadores. Si el panel va justo de espacio, elige \"Solo "
                                 "icono\" en Ajustes."),
              1);
    // The whole hint text fits: the window is as tall as its wrapped content needs.
    EXPECT_GE(window.height(), window.layout()->totalHeightForWidth(WelcomeWindow::kWidth));

    window.centre();
    window.show();
    ASSERT_TRUE(window.isVisible());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Within the rounding of an odd size.
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - available.center().x()), 2);
    EXPECT_LE(std::abs(window.frameGeometry().center().y() - available.center().y()), 2);

    QPushButton* understood = nullptr;
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "Entendido") understood = button;
    ASSERT_NE(understood, nullptr);
    EXPECT_TRUE(understood->isDefault());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    EXPECT_FALSE(window.isVisible());
}

// The first launch opens the window once and remembers it; later launches open nothing. With
// no bus at all the program has no tray either, so its panel opens as an ordinary window.
TEST(WelcomeWindowTest, OpensByItselfOnTheFirstLaunchOnly) {
    testing::TrayAppRig rig;
    rig.home.write(".claude-work/.credentials.json", "{}");
    const QDBusConnection noBus(QStringLiteral("no-bus"));
    rig.make(noBus);
    rig.app->start();
    // The sessions are looked for off the GUI thread; the window follows.
    EXPECT_TRUE(testing::spinUntil([&] { return rig.app->welcomeWindow() != nullptr; }));
    ASSERT_NE(rig.app->welcomeWindow(), nullptr);
    EXPECT_TRUE(rig.app->welcomeWindow()->isVisible());
    EXPECT_EQ(rig.app->welcomeWindow()->detected().moreAccounts.size(), 1u)
        << "the folder beside the default, found in the program's home";
    EXPECT_TRUE(AppSettings::hasShownWelcome(rig.settings));
    EXPECT_EQ(rig.app->tray().mode(), TrayController::Mode::none);
    EXPECT_TRUE(rig.app->panel().isVisible());
    EXPECT_FALSE(rig.app->panel().isPopup());
    rig.settle();
    rig.app.reset();

    rig.make(noBus);
    rig.app->start();
    EXPECT_EQ(rig.app->welcomeWindow(), nullptr);
}

// A settings file with a typo reads as a fresh installation, but is none: no welcome, at any
// launch, and the file stays as it is.
TEST(WelcomeWindowTest, ASettingsFileThatDoesNotParseIsNoFirstLaunch) {
    testing::TrayAppRig rig;
    const std::string typo = "{\"refreshIntervalMinutes\": 15,}";
    rig.home.write(".config/tarvenix/settings.json", typo);
    const QDBusConnection noBus(QStringLiteral("no-bus"));
    rig.make(noBus);
    rig.app->start();
    rig.settle();
    EXPECT_EQ(rig.app->welcomeWindow(), nullptr);
    EXPECT_EQ(rig.home.read(".config/tarvenix/settings.json"), typo);
}

}  // namespace
}  // namespace tarvenix::ui
