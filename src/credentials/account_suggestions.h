#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "credentials/tool_folders.h"
#include "model/account.h"
#include "model/services.h"

namespace tarvenix {

// Whether `folder` holds a session of the service's tool, in the stores a fetch of that folder
// reads. Existence only: nothing is read or unlocked. The providers know the stores, so the
// caller composes this from them.
using FolderSessionCheck =
    std::function<bool(ServiceId service, const std::filesystem::path& folder)>;

// A folder offered as an account of a service; nothing is added until the user says so.
struct AccountSuggestion {
    ServiceId service;
    std::filesystem::path folder;

    bool operator==(const AccountSuggestion&) const = default;
};

namespace AccountSuggestions {

// The folders in `home` beside a tool's default folder (`~/.claude-*`, `~/.codex-*`, and the
// default itself) that hold a session of that tool, Claude Code's first, each service's in name
// order. A folder in `taken` for the same service (the accounts already listed and the first
// account's folder) is left out, however it is written: links are resolved.
std::vector<AccountSuggestion> find(const std::filesystem::path& home,
                                    const std::vector<Account>& taken,
                                    const FolderSessionCheck& holds);

// The services whose session `folder` holds, in the table's order; empty when none.
std::vector<ServiceId> servicesIn(const std::filesystem::path& folder,
                                  const FolderSessionCheck& holds);

}  // namespace AccountSuggestions

}  // namespace tarvenix
