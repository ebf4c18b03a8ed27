#include "credentials/file_session_store.h"

#include <cerrno>
#include <sys/stat.h>

#include "credentials/write_failure.h"
#include "platform/files.h"

namespace tarvenix {

FileSessionStore::FileSessionStore(std::filesystem::path path) : path_(std::move(path)) {}

std::string FileSessionStore::place() const { return path_.string(); }

std::filesystem::path FileSessionStore::lockFile() const {
    std::filesystem::path target = Files::resolveLinks(path_).value_or(path_);
    return target.parent_path() / (target.filename().string() + ".lock");
}

SessionStore::Content FileSessionStore::read() {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? Content{}
                                                   : Content{Content::Kind::unreadable, {}};
    }
    std::optional<std::string> bytes = Files::readWholeFile(path_, kMaxSessionBytes);
    if (!bytes) return Content{Content::Kind::unreadable, {}};
    return Content{Content::Kind::bytes, std::move(*bytes)};
}

std::optional<SessionStore::WriteError> FileSessionStore::write(const std::string& bytes) {
    const int error = Files::replaceKeepingOwnerAndMode(path_, bytes);
    if (error == 0) return std::nullopt;
    return WriteError{error, WriteFailure::reasonForErrno(error)};
}

}  // namespace tarvenix
