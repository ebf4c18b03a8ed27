#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "credentials/platform.h"
#include "model/account.h"

// Every account the program fetches, and the seams each one is fetched with.
namespace tarvenix::Accounts {

struct Found {
    // Service by service in the table's order: the first account, then the setting's others.
    std::vector<Account> accounts;
    std::vector<std::string> warnings;  // the setting's ignored entries, each after "Aviso: "
};

// Each service's first account, in `folders` (with no empty member), in the table's order.
std::vector<Account> firstAccounts(const ToolFolders& folders);

// The first account of each service is the folder the platform resolved; the `accounts` setting
// adds the others, read anew at each call.
Found find(const Platform& platform);

// The platform with the account's folder as its tool's; a first account's is the platform itself.
Platform forAccount(const Platform& platform, const Account& account);

// The tool folder the platform fetches the service from.
std::filesystem::path folderOf(const Platform& platform, ServiceId service);

// What keys the account's own state (its pending renewal, our keyring copy of a Claude
// session): empty for a first account, which keeps the keys it always had; else the folder with
// its links resolved, so two spellings of one folder share it.
std::string accountKey(const Platform& platform, ServiceId service);

// The key of the account's pending renewal in PendingSessions: the service's key, with the
// account's key after a colon for an account of the setting.
std::string pendingKey(const Platform& platform, ServiceId service);

}  // namespace tarvenix::Accounts
