#pragma once

#include <filesystem>

namespace tarvenix {

// Where the running program keeps its lock and its socket: $XDG_RUNTIME_DIR when it is set to an
// absolute path, otherwise a folder of this user's own under $TMPDIR (or /tmp). The tray program
// and the command line both find it here, so they meet without Qt's help.
std::filesystem::path runtimeFolder();

}  // namespace tarvenix
