#pragma once

#include <string>
#include <string_view>

namespace tarvenix::Entry {

// Puts `bytes` at `path` (relative to the current folder) whole or not at all: they go to a
// temporary file beside the target, which is then renamed over it, so a failure at any step
// leaves the old file as it was. A symbolic link is followed to the file it names. False when the
// path is empty, names something that is not a regular file, or any step fails.
bool replaceFileWhole(const std::string& path, std::string_view bytes);

}  // namespace tarvenix::Entry
