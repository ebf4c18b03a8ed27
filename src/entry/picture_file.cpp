#include "entry/picture_file.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarvenix::Entry {

namespace {

namespace fs = std::filesystem;

bool writeEverything(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool replaceFileWhole(const std::string& path, std::string_view bytes) {
    if (path.empty()) return false;
    fs::path target(path);
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    mode_t mode = newFileMode();
    if (fs::exists(status)) {
        // A device, a folder or a pipe is never replaced by a picture.
        if (!fs::is_regular_file(status)) return false;
        if (fs::is_symlink(fs::symlink_status(target, ec))) {
            target = fs::canonical(target, ec);
            if (ec) return false;
        }
        struct stat info {};
        if (::stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;
    } else if (fs::is_symlink(fs::symlink_status(target, ec))) {
        return false;  // a link to nowhere: there is no file of the user's to replace
    }
    if (target.filename().empty()) return false;

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool done = writeEverything(fd, bytes) && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
    done = (::close(fd) == 0) && done;
    done = done && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!done) ::unlink(temporary.c_str());
    return done;
}

}  // namespace tarvenix::Entry
