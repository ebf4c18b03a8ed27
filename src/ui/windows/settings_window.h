#pragma once

#include <QWidget>

#include "ui/windows/about_settings_page.h"
#include "ui/windows/accounts_settings_page.h"

class QLabel;
class QTabWidget;

namespace tarvenix {
class Executor;
class LoginItem;
class Settings;
}  // namespace tarvenix

namespace tarvenix::ui {

class ChangeNotifier;
class GeneralSettingsPage;

// The settings window: the General, Cuentas and About tabs, 440 wide, as tall as its content;
// above them, while the settings file does not read as settings, a banner that says so.
class SettingsWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 440;

    struct Dependencies {
        Settings& settings;
        LoginItem& loginItem;
        Executor& executor;
        AboutSettingsPage::Actions about;
        // Where the Cuentas tab looks for accounts; nothing: the tab is left out.
        std::optional<AccountsSettingsPage::Sources> accounts = std::nullopt;
    };

    // `changes` tells the General tab of settings written elsewhere.
    SettingsWindow(Dependencies dependencies, ChangeNotifier& changes, QWidget* parent = nullptr);

    QTabWidget& tabs() { return *tabs_; }
    GeneralSettingsPage& general() { return *general_; }
    AboutSettingsPage& about() { return *about_; }
    AccountsSettingsPage* accounts() { return accounts_; }  // when the tab is there
    const QLabel& unreadableBanner() const { return *unreadable_; }

    // Looks at the settings file again; also every two seconds on its own.
    void showFileProblem();

  private:
    void fitHeight();

    Settings& settings_;
    QLabel* unreadable_;
    QTabWidget* tabs_;
    GeneralSettingsPage* general_;
    AccountsSettingsPage* accounts_ = nullptr;
    AboutSettingsPage* about_;
};

}  // namespace tarvenix::ui
