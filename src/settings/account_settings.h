#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "model/account.h"

namespace tarvenix {
class Settings;
}

// The `accounts` setting: the accounts beyond each service's first, as a list of
// {"service": "claude"|"codex", "folder": "~/.claude-work", "name": "Trabajo"}. A leading "~/"
// in a folder is the home; without a name an account is called by its folder's base name.
namespace tarvenix::AccountSettings {

inline constexpr std::size_t kMaxNameLength = 40;  // characters, not bytes

struct Read {
    std::vector<Account> accounts;      // in the settings' order, each folder once
    std::vector<std::string> warnings;  // one per entry ignored, each shown after "Aviso: "
};

// The valid entries; `firsts` are the services' first accounts, which an entry naming the same
// folder only repeats. An entry that is not an object, names an unknown service, has no folder
// or a relative one, or a name over kMaxNameLength is ignored with a warning, as is an
// `accounts` value that is not a list; a repeated folder counts once, without one.
Read read(const Settings& settings, const std::filesystem::path& home,
          const std::vector<Account>& firsts = {});

// The folder's base name, which an entry without a name is called by.
std::string defaultName(const std::filesystem::path& folder);

// The settings window's edits. Each rewrites the list at once, keeping the entries it does not
// touch as they are (ignored ones included), and tells whether the file was written. A folder
// under the home is written with "~/"; a name equal to the folder's base name is left out.
bool add(Settings& settings, const std::filesystem::path& home, const Account& account);
// An empty name goes back to the folder's base name.
bool rename(Settings& settings, const std::filesystem::path& home, const Account& account,
            const std::string& name);
bool remove(Settings& settings, const std::filesystem::path& home, const Account& account);

}  // namespace tarvenix::AccountSettings
