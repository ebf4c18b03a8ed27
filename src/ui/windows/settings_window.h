#pragma once

#include <QWidget>

#include "ui/windows/about_settings_page.h"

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

// The settings window: the General and About tabs, 440 wide, as tall as its content; above them,
// while the settings file does not read as settings, a banner that says so.
class SettingsWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 440;

    struct Dependencies {
        Settings& settings;
        LoginItem& loginItem;
        Executor& executor;
        AboutSettingsPage::Actions about;
    };

    // `changes` tells the General tab of settings written elsewhere.
    SettingsWindow(Dependencies dependencies, ChangeNotifier& changes, QWidget* parent = nullptr);

    QTabWidget& tabs() { return *tabs_; }
    GeneralSettingsPage& general() { return *general_; }
    AboutSettingsPage& about() { return *about_; }
    const QLabel& unreadableBanner() const { return *unreadable_; }

    // Looks at the settings file again; also every two seconds on its own.
    void showFileProblem();

  private:
    Settings& settings_;
    QLabel* unreadable_;
    QTabWidget* tabs_;
    GeneralSettingsPage* general_;
    AboutSettingsPage* about_;
};

}  // namespace tarvenix::ui
