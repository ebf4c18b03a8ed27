#include "app/picture_file.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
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

// The path a chain of symbolic links ends at, whether or not anything is there yet: the picture
// is put where the link points, and the link stays. Nothing for a loop.
std::optional<fs::path> linkTarget(fs::path path) {
    constexpr int kMostLinks = 40;  // the kernel's own limit
    std::error_code ec;
    for (int followed = 0; fs::is_symlink(fs::symlink_status(path, ec)); ++followed) {
        if (followed == kMostLinks) return std::nullopt;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) return std::nullopt;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool replaceFileWhole(const std::string& path, std::string_view bytes) {
    if (path.empty()) return false;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A pipe or a device (/dev/stdout under a shell pipe) cannot be renamed over: it takes
        // the bytes as they come. A folder refuses the opening.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return false;
        const bool written = writeEverything(fd, bytes);
        return (::close(fd) == 0) && written;
    }
    const std::optional<fs::path> resolved = linkTarget(path);
    if (!resolved) return false;
    const fs::path& target = *resolved;
    mode_t mode = newFileMode();
    if (struct stat info{}; ::stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;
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
