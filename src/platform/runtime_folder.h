#pragma once

#include <filesystem>
#include <string>

namespace tarvenix {

// Where the running program keeps its lock and its socket, and what stands in the way.
struct RuntimeFolder {
    std::filesystem::path path;  // empty when there is no safe folder at all
    // Why the usual folder is not used, in Spanish, for a warning; empty when it is.
    std::string problem;
    // A folder made for this run alone, which its program removes when it ends.
    bool madeForThisRun = false;
};

// $XDG_RUNTIME_DIR when it is set to an absolute path. Otherwise $TMPDIR/tarvenix-<uid> (or
// /tmp/…), made 0700 when missing, and used only when it is a folder of this user's, 0700 and no
// symbolic link: anybody may create that name first, and a folder of theirs would let them
// answer in the tray's place or keep it from starting. The tray program and the command line
// both find it here, so they meet without Qt's help. With a folder not ours, the path is empty.
RuntimeFolder runtimeFolder();

// runtimeFolder(), or else a new private folder under $TMPDIR made for this run alone (the
// problem still says why); empty only when even that could not be made.
RuntimeFolder runtimeFolderForTray();

}  // namespace tarvenix
