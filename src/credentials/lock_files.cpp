#include "credentials/lock_files.h"

#include <string>

#include "credentials/digest.h"
#include "platform/files.h"

namespace tarvenix::LockFiles {

std::filesystem::path besideFile(const std::filesystem::path& path) {
    const std::filesystem::path target = Files::resolveLinks(path).value_or(path);
    return target.parent_path() / (target.filename().string() + ".lock");
}

std::filesystem::path inStateFolder(const std::filesystem::path& stateFolder, std::string_view kind,
                                    std::string_view what) {
    // Owner-only when made, and the home's owner's when root works in a user's home.
    Files::createFolders(stateFolder);
    return stateFolder / (std::string(kind) + "-" + sha256Hex(what).substr(0, 16) + ".lock");
}

}  // namespace tarvenix::LockFiles
