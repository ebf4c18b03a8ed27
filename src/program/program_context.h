#pragma once

#include <memory>
#include <optional>
#include <string>

#include "credentials/accounts.h"
#include "credentials/pending_sessions.h"
#include "credentials/platform.h"
#include "history/history_recorder.h"
#include "model/service_usage.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/http_client.h"
#include "platform/keyring.h"
#include "platform/secret_service_keyring.h"
#include "platform/settings.h"
#include "store/usage_store.h"

namespace tarvenix::Entry {

// The usage history's file: history.sqlite3 in $XDG_STATE_HOME/tarvenix, or in
// ~/.local/state/tarvenix when that is unset or not absolute.
std::filesystem::path historyFile(const std::filesystem::path& home);

// Whether the keyring may ever ask the desktop to unlock: only the tray program may, and only
// for its first refresh and those the user asks for. The modes that print and end never do.
enum class KeyringPrompts { never, whenAsked };

// The real seams of a running program: the settings file, libcurl, the desktop keyring, the home
// directory, the wall clock and standard error for diagnostics. Made once in each mode.
class ProgramContext {
  public:
    explicit ProgramContext(const Diagnostics& diagnostics,
                            KeyringPrompts prompts = KeyringPrompts::never);
    ~ProgramContext();

    Platform& platform() { return platform_; }
    Settings& settings() { return settings_; }
    const Clock& clock() const { return clock_; }
    Keyring& keyring() { return *keyring_; }
    HttpClient& http() { return *http_; }
    HistoryRecorder& history() { return *history_; }
    const Diagnostics& diagnostics() const { return diagnostics_; }

    // Every account, read from the settings anew, with the setting's ignored entries.
    Accounts::Found accounts() const { return Accounts::find(platform_); }
    // One fetch of an account, with a diagnostics line for its outcome and time; a successful
    // one is recorded in the usage history, and its rows carry their window's points.
    ServiceUsage fetch(const Account& account);
    // Only the points of the usage history, for a record fetched by another process.
    void attachHistory(AccountUsage& entry);

    // The settings window's update check, with its diagnostics line.
    std::optional<UpdateInfo> checkForUpdate();

    // Ends every request in flight and refuses later ones, for a program that is quitting.
    void abortRequests() { http_->abortAll(); }

    // The store's providers and update check, running against these seams.
    UsageStore::Dependencies storeDependencies(Executor& executor);

  private:
    const Diagnostics& diagnostics_;
    SystemClock clock_;
    Settings settings_;
    std::optional<std::string> trustWarning_;  // what is wrong with the caBundle setting
    std::unique_ptr<CurlHttpClient> http_;
    std::unique_ptr<SecretServiceKeyring> keyring_;
    KeyringPrompts prompts_;
    PendingSessions pending_;
    Platform platform_;
    std::unique_ptr<HistoryRecorder> history_;
};

}  // namespace tarvenix::Entry
