#pragma once

#include <string>
#include <string_view>

namespace tarvenix::Entry {

// Puts `bytes` at `path` (relative to the current folder) whole or not at all, as
// Files::replaceKeepingMode does: a symbolic link is followed to where it points, whether a file
// is there yet or not, and stays a link; an old file keeps its mode. A pipe or a device is
// written to directly. False when the path is empty or a folder, or any step fails.
bool replaceFileWhole(const std::string& path, std::string_view bytes);

}  // namespace tarvenix::Entry
