#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QDialog>

#include "credentials/tool_folders.h"
#include "model/account.h"

namespace tarvenix {
class Keyring;
}

namespace tarvenix::ui {

// Which of the two command-line tools left a session on this machine, in the places the fetches
// read (the folders given, the tools' keyring items). Existence only: nothing is read, and a
// locked keyring item counts as found without being unlocked.
struct DetectedServices {
    bool claude = false;
    bool codex = false;
    // Codex is logged in with an API key, which shows no plan limits.
    bool codexApiKey = false;
    // Folders beside the tools' defaults that hold a session and are no account yet, as people
    // write them ("~/.claude-work").
    struct Folder {
        ServiceId service;
        std::string shown;
    };
    std::vector<Folder> moreAccounts;

    // `folders` with no empty member (ToolFolders::under).
    static DetectedServices detect(Keyring& keyring, const ToolFolders& folders);
    // The same, and the folders in `home` that could be more accounts, leaving out `listed` (the
    // `accounts` setting's) and `folders`.
    static DetectedServices detect(Keyring& keyring, const ToolFolders& folders,
                                   const std::filesystem::path& home,
                                   const std::vector<Account>& listed);
};

// The window of the first launch: where the tray item is, what to do when it is hidden, and
// which tools were found, with a hint for each one that is missing, and the folders that could be
// more accounts. Centred, 430 wide, as tall
// as its content; "Entendido" (or Return) closes it.
class WelcomeWindow : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kWidth = 430;

    // `detected` comes from DetectedServices::detect, which may wait on the keyring: callers run
    // it off the GUI thread.
    explicit WelcomeWindow(DetectedServices detected, QWidget* parent = nullptr);

    const DetectedServices& detected() const { return detected_; }

    // Places the window in the middle of the screen's available area.
    void centre();

  private:
    DetectedServices detected_;
};

}  // namespace tarvenix::ui
