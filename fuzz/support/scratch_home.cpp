#include "support/scratch_home.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "fakes/home_files.h"

namespace tarvenix::fuzzing {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "tarvenix-fuzz-";

// A folder in memory when there is one: the writes under test sync every file, and a sync to
// a disk would make them a hundred times slower than the code around them.
fs::path scratchParent() {
    if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

// libFuzzer ends a run with _Exit, so no exit handler ever removes a folder. Each folder is
// named after its process instead, and a new run removes those of ours whose process is gone.
void removeAbandoned(const fs::path& parent) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kPrefix)) continue;
        const std::string digits = name.substr(kPrefix.size());
        char* end = nullptr;
        const long pid = std::strtol(digits.c_str(), &end, 10);
        struct stat info {};
        if (digits.empty() || *end != '\0' || pid <= 0 ||
            ::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid()) {
            continue;
        }
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            fs::remove_all(entry.path(), ec);
        }
    }
}

}  // namespace

ScratchHome& ScratchHome::instance() {
    static ScratchHome home;
    return home;
}

ScratchHome::ScratchHome() {
    const fs::path parent = scratchParent();
    removeAbandoned(parent);
    path_ = parent / (std::string(kPrefix) + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (::mkdir(path_.c_str(), S_IRWXU) != 0) std::abort();
    ::setenv("HOME", path_.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        ::unsetenv(variable);
    }
}

void ScratchHome::clear() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_, ec)) fs::remove_all(entry.path(), ec);
}

void ScratchHome::write(const fs::path& relative, std::string_view bytes) {
    testing::writeFile(path_ / relative, bytes);
}

}  // namespace tarvenix::fuzzing
