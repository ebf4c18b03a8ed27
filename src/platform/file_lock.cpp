#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/files.h"

namespace tarvenix {

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

}  // namespace

FileLock::FileLock(const std::filesystem::path& sidecar, std::chrono::milliseconds wait) {
    // O_NOFOLLOW: the sidecar is ours, never somebody's link to another file.
    fd_ = ::open(sidecar.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // Root working in a user's home must not leave a sidecar the user's own runs cannot open.
    Files::adoptFolderOwner(fd_, sidecar);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            state_ = State::held;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = errno;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            state_ = State::busy;
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool FileLock::heldElsewhere(const std::filesystem::path& sidecar) {
    const int fd = ::open(sidecar.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock; the sidecar stays, as removing it would race
    // with a process that has just opened it.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tarvenix
