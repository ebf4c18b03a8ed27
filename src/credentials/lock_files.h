#pragma once

#include <filesystem>
#include <string_view>

namespace tarvenix::LockFiles {

// `<name>.lock` beside the file the path finally names (links resolved): the lock the tool
// itself takes around its writes of that file.
std::filesystem::path besideFile(const std::filesystem::path& path);

// A lock of ours for a store that lives in another program's folder or in the keyring: in our
// state folder (made owner-only when missing), named `<kind>-<digest of what it locks>.lock`,
// so nothing of ours is left in the tool's folder.
std::filesystem::path inStateFolder(const std::filesystem::path& stateFolder, std::string_view kind,
                                    std::string_view what);

}  // namespace tarvenix::LockFiles
