#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include "credentials/tool_folders.h"
#include "notify/limit_notifier.h"
#include "store/usage_store.h"
#include "update/update_info.h"

namespace tarvenix {
class Keyring;
class LoginItem;
class Settings;
}  // namespace tarvenix

namespace tarvenix::ui {

class ChangeNotifier;
class DesktopNotifications;
class PanelWindow;
class QtExecutor;
class SettingsWindow;
class TrayController;
class WelcomeWindow;

// The desktop program: the one store for the life of the process, the tray item with its text,
// the panel, and the welcome and settings windows.
class TarvenixApp : public QObject {
    Q_OBJECT

  public:
    struct Dependencies {
        Settings& settings;
        Keyring& keyring;
        std::filesystem::path home;
        LoginItem& loginItem;
        // The store's providers and update check, on the executor the program gives it.
        std::function<UsageStore::Dependencies(Executor&)> storeDependencies;
        // Blocking; the settings window runs it off the GUI thread.
        std::function<std::optional<UpdateInfo>()> checkForUpdate;
        std::function<void(const std::string& url)> openUrl;  // empty: the desktop's handler
        std::function<void()> quit;                           // empty: leave the event loop
        QDBusConnection bus;
        // What limit notifications have been given; empty: the file under the state home.
        std::filesystem::path alertStateFile = {};
        // The command-line tools' folders; empty members are their defaults under `home`.
        ToolFolders folders = {};
        // Where a state file that cannot be saved is said.
        const Diagnostics& diagnostics = Diagnostics::none();
    };

    explicit TarvenixApp(Dependencies dependencies, QObject* parent = nullptr);
    ~TarvenixApp() override;

    // Puts the item in the tray and, on the very first launch, opens the welcome window.
    void start();

    void togglePanelAt(QPoint click);
    // Under the pointer with a tray, as an ordinary window without one.
    void openPanel();
    // For a second start: where the panel last opened from the tray, else under the pointer.
    void openPanelOnRequest();
    void openSettings();
    void openWelcome();

    // The longest text the tray item can show with these settings, for hosts that keep room.
    static QString labelGuide(const Settings& settings);

    UsageStore& store() { return *store_; }
    PanelWindow& panel() { return *panel_; }
    TrayController& tray() { return *tray_; }
    SettingsWindow* settingsWindow() const;  // while open
    WelcomeWindow* welcomeWindow() const;

  private:
    void updateSummary();
    void reviewLimits();
    // A refresh for accounts added, renamed or removed, once no other is running: a refresh
    // asked for during one is dropped, and the store reads the accounts when one starts.
    void refreshForAccounts();
    void openUrl(const std::string& url);

    Dependencies deps_;
    std::unique_ptr<QtExecutor> executor_;
    std::unique_ptr<UsageStore> store_;
    // Before the windows, which connect to it; after the store, which it listens to.
    std::unique_ptr<ChangeNotifier> changes_;
    std::unique_ptr<PanelWindow> panel_;
    std::unique_ptr<TrayController> tray_;
    std::unique_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<LimitNotifier> notifier_;
    QPointer<SettingsWindow> settingsWindow_;
    QPointer<WelcomeWindow> welcomeWindow_;
    std::optional<QPoint> lastTrayPoint_;
    // Looks for the tools' sessions for the welcome window: the keyring may be slow to answer.
    QThreadPool detection_;
    bool detecting_ = false;
    bool accountsChanged_ = false;
};

}  // namespace tarvenix::ui
