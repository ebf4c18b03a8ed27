#include "credentials/file_session_store.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "credentials/write_failure.h"
#include "platform/files.h"

namespace tarvenix {

FileSessionStore::FileSessionStore(std::filesystem::path path, std::filesystem::path lockFile)
    : path_(std::move(path)), lockFile_(std::move(lockFile)) {}

std::string FileSessionStore::place() const { return path_.string(); }

std::filesystem::path FileSessionStore::lockFile() const { return lockFile_; }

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

std::optional<SessionStore::WriteError> FileSessionStore::prepare(std::size_t bytes) {
    const std::filesystem::path target = Files::resolveLinks(path_).value_or(path_);
    // The pattern of the write's own temporaries, so a leftover is cleared like theirs.
    std::string name =
        (target.parent_path() / ("." + target.filename().string() + ".tarvenix-XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return WriteError{error, WriteFailure::reasonForErrno(error)};
    }
    int error = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    // A file system without fallocate is asked by writing the bytes instead.
    if (error == EOPNOTSUPP || error == EINVAL) {
        const std::string zeros(bytes, '\0');
        error = ::write(fd, zeros.data(), zeros.size()) == static_cast<ssize_t>(zeros.size())
                    ? 0
                    : errno;
    }
    ::close(fd);
    ::unlink(name.c_str());
    if (error == 0) return std::nullopt;
    return WriteError{error, WriteFailure::reasonForErrno(error)};
}

}  // namespace tarvenix
