#include "ui/tarvenix_app.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMetaObject>
#include <QStringList>
#include <QUrl>

#include "credentials/account_suggestions.h"
#include "credentials/accounts.h"
#include "model/menu_bar_style.h"
#include "model/printable_text.h"
#include "notify/alert_state_file.h"
#include "notify/limit_alerts.h"
#include "platform/settings.h"
#include "settings/account_settings.h"
#include "settings/app_settings.h"
#include "settings/endpoints.h"
#include "settings/settings_keys.h"
#include "store/menu_bar_text.h"
#include "store/tray_status.h"
#include "ui/accessibility.h"
#include "ui/change_notifier.h"
#include "ui/panel/panel_window.h"
#include "ui/qt_executor.h"
#include "ui/tray/desktop_notifications.h"
#include "ui/tray/tray_controller.h"
#include "ui/tray/tray_icon_image.h"
#include "ui/windows/folder_sessions.h"
#include "ui/windows/settings_window.h"
#include "ui/windows/welcome_window.h"

namespace tarvenix::ui {

namespace {

// The settings the tray text depends on; a change of any of them redraws it at once.
bool shapesSummary(std::string_view key) {
    return key == SettingsKeys::kMenuBarStyle || Services::isShowKey(key) ||
           key == SettingsKeys::kPercentMode;
}

// The highest threshold is the one that must not be missed; a reset is good news.
DesktopNotifications::Urgency urgencyOf(const LimitAlerts::Alert& alert) {
    if (alert.kind == LimitAlerts::Alert::Kind::reset) return DesktopNotifications::Urgency::low;
    return alert.highest ? DesktopNotifications::Urgency::critical
                         : DesktopNotifications::Urgency::normal;
}

void bringForward(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

TarvenixApp::TarvenixApp(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      deps_(std::move(dependencies)),
      executor_(std::make_unique<QtExecutor>()),
      store_(std::make_unique<UsageStore>(deps_.storeDependencies(*executor_))),
      changes_(std::make_unique<ChangeNotifier>(deps_.settings, *store_)) {
    // Before any widget: Qt makes a widget's accessible interface as the widget is built.
    installAccessibility();
    QApplication::setWindowIcon(applicationIcon());
    // A click on a notification opens the panel, as a second start does.
    notifications_ =
        std::make_unique<DesktopNotifications>(deps_.bus, [this] { openPanelOnRequest(); });
    notifier_ = std::make_unique<LimitNotifier>(
        deps_.alertStateFile.empty() ? AlertStateFile::defaultPath(deps_.home)
                                     : deps_.alertStateFile,
        [this](const LimitAlerts::Alert& alert) {
            // The body is read as markup by most notification servers; the summary never is.
            notifications_->show(QString::fromStdString(alert.rowId),
                                 QString::fromStdString(PrintableText::clean(alert.summary)),
                                 QString::fromStdString(
                                     PrintableText::escapeMarkup(PrintableText::clean(alert.body))),
                                 urgencyOf(alert));
        },
        deps_.diagnostics);
    PanelActions panelActions{
        .openSettings = [this] { openSettings(); },
        .quit = [this] { deps_.quit ? deps_.quit() : QApplication::quit(); },
        .openUrl = [this](const std::string& url) { openUrl(url); },
    };
    panel_ =
        std::make_unique<PanelWindow>(*store_, deps_.settings, *changes_, std::move(panelActions));

    TrayController::Actions trayActions{
        .togglePanelAt = [this](QPoint click) { togglePanelAt(click); },
        .openPanel = [this] { openPanel(); },
        .refresh = [this] { store_->refresh(); },
        .openSettings = [this] { openSettings(); },
        .quit = [this] { deps_.quit ? deps_.quit() : QApplication::quit(); },
        .noTray =
            [this] {
                panel_->setNoTray(true);
                panel_->showAsWindow();
            },
    };
    tray_ = std::make_unique<TrayController>(deps_.bus, std::move(trayActions));
    // With no tray nothing could bring the window back, so closing it ends the program.
    panel_->setOnClosedWithoutTray([this] {
        if (tray_->mode() == TrayController::Mode::none)
            deps_.quit ? deps_.quit() : QApplication::quit();
    });

    connect(changes_.get(), &ChangeNotifier::storeChanged, this, [this] {
        updateSummary();
        reviewLimits();
        if (accountsChanged_) refreshForAccounts();
    });
    connect(changes_.get(), &ChangeNotifier::settingChanged, this, [this](const QString& key) {
        if (shapesSummary(key.toStdString())) updateSummary();
        if (key.toStdString() == SettingsKeys::kAccounts) {
            accountsChanged_ = true;
            refreshForAccounts();
        }
        // The interval and the shown services decide when the store next wakes.
        store_->reschedule();
    });
}

TarvenixApp::~TarvenixApp() {
    // The detection reads the keyring and the home this object was given.
    detection_.waitForDone();
    delete settingsWindow_.data();
    delete welcomeWindow_.data();
}

SettingsWindow* TarvenixApp::settingsWindow() const { return settingsWindow_.data(); }
WelcomeWindow* TarvenixApp::welcomeWindow() const { return welcomeWindow_.data(); }

void TarvenixApp::start() {
    updateSummary();
    tray_->start();
    // A settings file with a typo is no new installation, though it reads as one.
    if (!AppSettings::hasShownWelcome(deps_.settings) && !deps_.settings.problem()) {
        AppSettings::setHasShownWelcome(deps_.settings, true);
        openWelcome();
    }
}

void TarvenixApp::updateSummary() {
    tray_->setSummary(QString::fromStdString(store_->menuBarText()), labelGuide(deps_.settings));
    const std::vector<TrayStatus::Service> shown =
        TrayStatus::shownAccounts(store_->accounts(), deps_.settings);
    QStringList lines;
    for (const std::string& line :
         TrayStatus::tooltipLines(shown, AppSettings::percentMode(deps_.settings), store_->now()))
        lines << QString::fromStdString(line);
    // Re-read at every tick, so the line goes once the file is mended.
    if (auto unreadable = AppSettings::unreadableWarning(deps_.settings))
        lines << QStringLiteral("Aviso: ") + QString::fromStdString(*unreadable);
    for (const std::string& warning : AccountSettings::read(deps_.settings, deps_.home).warnings)
        lines << QStringLiteral("Aviso: ") + QString::fromStdString(warning);
    tray_->setDetails(lines, TrayStatus::needsAttention(shown, deps_.settings, store_->now()));
}

void TarvenixApp::reviewLimits() {
    // Each shown account by its title, its limits under a prefix of its own.
    std::vector<std::pair<std::string, std::string>> names;
    std::vector<const ServiceUsage*> records;
    for (const AccountUsage& entry : store_->accounts()) {
        if (!AppSettings::isShown(deps_.settings, entry.account.service)) continue;
        names.emplace_back(accountTitle(entry.account), LimitAlerts::idPrefix(entry.account));
        records.push_back(&entry.usage);
    }
    std::vector<LimitAlerts::Service> shown;
    for (std::size_t i = 0; i < names.size(); ++i)
        shown.push_back({names[i].first, names[i].second, *records[i]});
    notifier_->review(shown, AppSettings::notifyThresholds(deps_.settings), store_->now());
}

void TarvenixApp::refreshForAccounts() {
    if (store_->isRefreshing()) return;
    accountsChanged_ = false;
    store_->refresh();
}

QString TarvenixApp::labelGuide(const Settings& settings) {
    return QString::fromStdString(MenuBarText::widest(settings));
}

void TarvenixApp::togglePanelAt(QPoint click) {
    // Some hosts send no position; then the pointer, which just clicked the item, tells.
    lastTrayPoint_ = click.isNull() ? QCursor::pos() : click;
    panel_->toggleAt(*lastTrayPoint_);
}

void TarvenixApp::openPanel() {
    if (tray_->mode() == TrayController::Mode::none) {
        panel_->showAsWindow();
        return;
    }
    lastTrayPoint_ = QCursor::pos();
    panel_->popUpAt(*lastTrayPoint_);
}

void TarvenixApp::openPanelOnRequest() {
    if (tray_->mode() == TrayController::Mode::none)
        panel_->showAsWindow();
    else
        panel_->popUpAt(lastTrayPoint_.value_or(QCursor::pos()));
}

void TarvenixApp::openSettings() {
    if (panel_->isPopup()) panel_->close();
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsWindow(
            SettingsWindow::Dependencies{
                .settings = deps_.settings,
                .loginItem = deps_.loginItem,
                .executor = *executor_,
                .about = AboutSettingsPage::Actions{
                    .checkForUpdate = Endpoints::updateFeedURL(deps_.settings)
                                          ? deps_.checkForUpdate
                                          : std::function<std::optional<UpdateInfo>()>(),
                    .openUrl = [this](const std::string& url) { openUrl(url); },
                    .openWelcome = [this] { openWelcome(); },
                    .folders = deps_.folders.under(deps_.home),
                },
                .accounts =
                    AccountsSettingsPage::Sources{
                        .home = deps_.home,
                        .firsts = Accounts::firstAccounts(deps_.folders.under(deps_.home)),
                        .holds = folderSessions(deps_.keyring),
                    },
            },
            *changes_);
        // Closed, it is built afresh next time, reading the login state again.
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    bringForward(*settingsWindow_);
}

void TarvenixApp::openWelcome() {
    if (welcomeWindow_) {
        bringForward(*welcomeWindow_);
        return;
    }
    if (detecting_) return;
    detecting_ = true;
    // The window opens once the sessions have been looked for, without holding the tray up
    // while a keyring takes its time to answer.
    const ToolFolders folders = deps_.folders.under(deps_.home);
    std::vector<Account> listed =
        AccountSettings::read(deps_.settings, deps_.home, Accounts::firstAccounts(folders))
            .accounts;
    detection_.start([this, folders, listed = std::move(listed)] {
        const DetectedServices found =
            DetectedServices::detect(deps_.keyring, folders, deps_.home, listed);
        QMetaObject::invokeMethod(
            this,
            [this, found] {
                detecting_ = false;
                welcomeWindow_ = new WelcomeWindow(found);
                welcomeWindow_->setAttribute(Qt::WA_DeleteOnClose);
                welcomeWindow_->centre();
                bringForward(*welcomeWindow_);
            },
            Qt::QueuedConnection);
    });
}

void TarvenixApp::openUrl(const std::string& url) {
    if (deps_.openUrl)
        deps_.openUrl(url);
    else
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace tarvenix::ui
