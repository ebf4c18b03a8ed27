#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::files {

// $HOME, or the password database's entry when $HOME is unset or empty.
std::filesystem::path homeDirectory();

// The whole file, or nothing on any failure.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

bool exists(const std::filesystem::path& path);

// Writes a new 0600 file beside the target, syncs it, renames it over the target and syncs the
// directory. A symbolic link is followed: the file it points to is replaced, the link stays.
// On failure the target is untouched and no temporary file is left behind.
bool replaceAtomicallyOwnerOnly(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tarvenix::files
