#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::Files {

// $HOME, or the password database's entry when $HOME is unset or empty.
std::filesystem::path homeDirectory();

// The whole file, or nothing on any failure.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
// The same, but nothing for a file larger than `maxBytes`, which is not read at all.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

bool exists(const std::filesystem::path& path);

// Writes a new 0600 file beside the target, syncs it, renames it over the target and syncs the
// directory. A symbolic link is followed: the file it points to is replaced, the link stays.
// On failure the target is untouched and no temporary file is left behind.
bool replaceAtomicallyOwnerOnly(const std::filesystem::path& target, std::string_view bytes);

// Replaces a file that belongs to someone else's program the same way, but keeps what its owner
// chose: the old file's mode bits, narrowed to owner-only (a 0400 file stays 0400, a 0644 one
// becomes 0600), and, when we run as root, its owner and group. A new file is 0600. The temporary
// file is named `.<name>.tarvenix-XXXXXX`; leftovers of that pattern older than `staleAfter` (a
// process killed mid-write) are removed first. 0 on success, else the errno of the failing step.
int replaceKeepingOwnerAndMode(const std::filesystem::path& target, std::string_view bytes,
                               std::chrono::seconds staleAfter = std::chrono::minutes(5));

// The path a chain of symbolic links finally names (the path itself when it is no link); a
// dangling link resolves to the missing file it names. Nothing for a loop or an unreadable link.
std::optional<std::filesystem::path> resolveLinks(std::filesystem::path path);

}  // namespace tarvenix::Files
