#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Files in a scratch home, written and inspected the same way by the tests and the fuzz targets.
namespace tarvenix::testing {

// Writes `bytes` to `path` (creating its folders), then gives it `mode`. False when there is no
// file at the end to give it to.
bool writeFile(const std::filesystem::path& path, std::string_view bytes,
               std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);

// The contents of a file, or nothing when it is missing or unreadable.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Name and bytes of every regular file directly in a folder.
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder);

// The permission bits of a file or folder (a link itself, not what it points to); 0 when it
// is missing.
unsigned modeOf(const std::filesystem::path& path);

// Whether a file's mode grants anything to group or others.
bool readableByOthers(const std::filesystem::path& path);

}  // namespace tarvenix::testing
