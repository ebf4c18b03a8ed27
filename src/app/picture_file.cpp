#include "app/picture_file.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "platform/files.h"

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
    return Files::replaceKeepingMode(path, bytes) == 0;
}

}  // namespace tarvenix::Entry
