#pragma once

#include <chrono>
#include <filesystem>

namespace tarvenix {

// An advisory lock (flock) on a sidecar file, held while the object lives. Every process of ours
// that writes the same store takes the same sidecar, so their writes never interleave; programs
// that do not honour it are guarded against by comparing before writing, not by this lock.
class FileLock {
  public:
    enum class State {
        held,         // ours until destruction
        busy,         // somebody else held it for the whole wait
        unavailable,  // the sidecar could not be opened (a read-only folder, say)
    };

    // Creates the sidecar (owner-only) when needed and waits for the lock at most `wait`.
    FileLock(const std::filesystem::path& sidecar, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    State state() const { return state_; }

    // Whether another process holds the lock on `sidecar` now. Never waits, and never creates
    // the file.
    static bool heldElsewhere(const std::filesystem::path& sidecar);
    // The errno of the failed open when unavailable.
    int error() const { return error_; }

  private:
    int fd_ = -1;
    State state_ = State::unavailable;
    int error_ = 0;
};

}  // namespace tarvenix
