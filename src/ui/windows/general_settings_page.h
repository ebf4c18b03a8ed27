#pragma once

#include <filesystem>
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

#include "model/services.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;

namespace tarvenix {
class LoginItem;
class Settings;
}  // namespace tarvenix

namespace tarvenix::ui {

class ChangeNotifier;

// The General tab: launch at login, the shown services, the tray text, the percentage mode, the
// refresh interval and the limit notifications. Every control writes its setting the moment it
// changes; there is no Apply button.
class GeneralSettingsPage : public QWidget {
    Q_OBJECT

  public:
    GeneralSettingsPage(Settings& settings, LoginItem& loginItem, ChangeNotifier& changes,
                        QWidget* parent = nullptr);

    // What a failed change of the login item says: the folder to check, with "~" for the home.
    static QString loginItemFailureText(const std::filesystem::path& autostartFolder,
                                        const std::filesystem::path& home);

    // The refresh intervals on offer, in minutes.
    static constexpr int kRefreshChoices[] = {1, 2, 5, 10, 15, 30};

  private:
    void loadFromSettings();
    void launchAtLoginChanged(bool enable);
    void showPercentHelp();

    Settings& settings_;
    LoginItem& loginItem_;
    QCheckBox* launchAtLogin_;
    QLabel* loginItemError_;
    std::vector<std::pair<ServiceId, QCheckBox*>> serviceBoxes_;  // in the table's order
    QComboBox* menuBarStyle_;
    QButtonGroup* percentMode_;
    QLabel* percentHelp_;
    QComboBox* refreshMinutes_;
    QCheckBox* notify_;
};

}  // namespace tarvenix::ui
