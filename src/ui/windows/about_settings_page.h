#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "credentials/tool_folders.h"
#include "update/update_info.h"

class QLabel;
class QPushButton;

namespace tarvenix {
class Executor;
}

namespace tarvenix::ui {

class BusyIndicator;

// The About tab: the program's name and version, a manual update check, the way back to the
// welcome window, and what the program does with the sessions it reads.
class AboutSettingsPage : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        // Blocking; run off the GUI thread. Nothing: no newer version, or the check failed.
        // Empty when no update feed is configured: the button is then disabled.
        std::function<std::optional<UpdateInfo>()> checkForUpdate;
        std::function<void(const std::string& url)> openUrl;
        std::function<void()> openWelcome;
        // The tools' folders in use, shown under "Carpetas"; nothing: the section is left out.
        std::optional<ToolFolders> folders = std::nullopt;
    };

    AboutSettingsPage(Executor& executor, Actions actions, QWidget* parent = nullptr);

    // "Versión <version>", with "dev" for a build without one.
    static QString versionText(const char* buildVersion);

    bool isChecking() const { return checking_; }

  private:
    void startCheck();
    void finishCheck(const std::optional<UpdateInfo>& info);

    Executor& executor_;
    Actions actions_;
    bool checking_ = false;
    QPushButton* checkButton_;
    BusyIndicator* busy_;
    QLabel* result_;
};

}  // namespace tarvenix::ui
