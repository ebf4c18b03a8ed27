#pragma once

#include <QWidget>

#include "ui/about_settings_page.h"

class QTabWidget;

namespace tarvenix {
class Executor;
class LoginItem;
class Settings;
}  // namespace tarvenix

namespace tarvenix::ui {

class ChangeNotifier;
class GeneralSettingsPage;

// The settings window: the General and About tabs, 440 wide, as tall as its content.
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

  private:
    QTabWidget* tabs_;
    GeneralSettingsPage* general_;
    AboutSettingsPage* about_;
};

}  // namespace tarvenix::ui
