#pragma once

#include <chrono>
#include <filesystem>

#include "credentials/tool_folders.h"
#include "platform/base_folders.h"
#include "platform/diagnostics.h"

namespace tarvenix {

class Clock;
class HttpClient;
class Keyring;
class PendingSessions;
class Settings;

// What a provider needs from the outside world, passed in explicitly.
struct Platform {
    HttpClient& http;
    Keyring& keyring;
    std::filesystem::path home;
    Settings& settings;
    const Clock& clock;
    const Diagnostics& diagnostics = Diagnostics::none();
    // Our own state folder (the lock sidecars of keyring items); empty: under the home.
    std::filesystem::path stateDir = {};
    // Renewed sessions a long-running process keeps until they are written; none in one-shot runs.
    PendingSessions* pending = nullptr;
    // The command-line tools' folders; empty members are their defaults under the home.
    ToolFolders folders = {};
    // How long a renewal waits for a session's lock that another process holds.
    std::chrono::milliseconds lockWait{10'000};
    // False for an account of the `accounts` setting: its tool folder is in `folders`, and what
    // we keep of its session (our keyring copy, the pending renewal) is keyed on that folder.
    bool firstAccount = true;

    // stateDir, or else the default state folder under the home, never the environment's: only
    // tests leave it empty, and their locks stay in their own home.
    std::filesystem::path stateFolder() const {
        return stateDir.empty() ? BaseFolders::stateHome(home, std::nullopt) / "tarvenix"
                                : stateDir;
    }
    std::filesystem::path codexFolder() const { return folders.under(home).codex; }
    std::filesystem::path claudeFolder() const { return folders.under(home).claude; }

    // The same seams with another keyring in front (one with a time budget for a fetch).
    Platform withKeyring(Keyring& other) const {
        return Platform{.http = http,
                        .keyring = other,
                        .home = home,
                        .settings = settings,
                        .clock = clock,
                        .diagnostics = diagnostics,
                        .stateDir = stateDir,
                        .pending = pending,
                        .folders = folders,
                        .lockWait = lockWait,
                        .firstAccount = firstAccount};
    }
};

}  // namespace tarvenix
