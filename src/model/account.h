#pragma once

#include <filesystem>
#include <string>

#include "model/services.h"

namespace tarvenix {

// One account of a service: the folder its tool keeps the session in. The account Tarvenix finds
// without being told (setting, environment, default folder) is the service's first and has no
// name; the others come from the `accounts` setting.
struct Account {
    ServiceId service = ServiceId::claude;
    std::filesystem::path folder;  // absolute
    std::string name;              // empty for the service's first account

    bool isFirst() const { return name.empty(); }
    bool operator==(const Account&) const = default;
};

// The header every output gives the account: "Claude Code", or "Claude Code · Trabajo".
std::string accountTitle(const Account& account);

// The folder as people write it: "~/.claude-work" under the home, else the path itself.
std::string folderText(const std::filesystem::path& folder, const std::filesystem::path& home);

// Whether two folders are one: the same path once trailing slashes, "." and ".." are gone.
bool isSameFolder(const std::filesystem::path& folder, const std::filesystem::path& other);

// Whether two accounts are one: the same service and the same folder, whatever their names.
bool isSameAccount(const Account& account, const Account& other);

}  // namespace tarvenix
