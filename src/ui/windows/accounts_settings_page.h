#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "credentials/account_suggestions.h"
#include "model/account.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvenix {
class Executor;
class Settings;
}  // namespace tarvenix

namespace tarvenix::ui {

class ChangeNotifier;

// The Cuentas tab: each service's first account, the accounts of the `accounts` setting with a
// name to edit and "Quitar" (and the setting's ignored entries, as the tooltip gives them), "Añadir
// carpeta…", and the folders beside the tools' defaults that hold a session, each with "Añadir".
// Every change is written at once. Looking at folders may wait on the keyring, so it runs off the
// GUI thread.
class AccountsSettingsPage : public QWidget {
    Q_OBJECT

  public:
    // The folder the user picked, starting in `start`; nothing when they cancelled.
    using FolderChooser = std::function<std::optional<std::filesystem::path>(
        QWidget* parent, const std::filesystem::path& start)>;

    struct Sources {
        std::filesystem::path home;
        std::vector<Account> firsts;  // each service's first account
        FolderSessionCheck holds;
        FolderChooser chooseFolder = {};  // empty: the desktop's folder dialog
    };

    AccountsSettingsPage(Settings& settings, Executor& executor, Sources sources,
                         ChangeNotifier& changes, QWidget* parent = nullptr);

    // Adds the folder as an account of each service whose session it holds, once looked at; says
    // so when it holds none or is listed already.
    void addFolder(const std::filesystem::path& folder);
    // Whether folders are being looked at (the suggestions, or a folder just chosen).
    bool isLooking() const { return looking_ > 0; }

  signals:
    // The rows changed, and with them the height the page needs.
    void contentChanged();

  private:
    void chooseAndAdd();
    void reload();
    void showAccounts();
    void lookForSuggestions();
    void showSuggestions(const std::vector<AccountSuggestion>& found);
    void addChecked(const std::filesystem::path& folder, const std::vector<ServiceId>& services);
    void say(const QString& text);
    void sayUnsaved();
    QString shown(const std::filesystem::path& folder) const;

    Settings& settings_;
    Executor& executor_;
    Sources sources_;
    std::vector<Account> listed_;
    int looking_ = 0;
    int suggestionRound_ = 0;
    QLabel* warnings_;
    QVBoxLayout* accountRows_;
    QLabel* message_;
    QGroupBox* suggestionBox_;
    QVBoxLayout* suggestionRows_;
};

}  // namespace tarvenix::ui
