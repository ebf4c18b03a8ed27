#include "claude/claude_tool_lock.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "platform/files.h"

namespace tarvenix::ClaudeToolLock {

namespace {

constexpr std::size_t kMaxOwnerBytes = 4096;
// A lock directory whose owner cannot be told is trusted this long: a refresh takes seconds.
constexpr time_t kOwnerlessLifetimeSeconds = 30;
constexpr std::chrono::milliseconds kPoll{100};

std::filesystem::path lockDirectory(const Platform& platform) {
    return platform.claudeFolder() / ".oauth_refresh.lock";
}

// The first whole number in the owner file, which begins with the owner's process id.
std::optional<long> ownerPid(const std::filesystem::path& ownerFile) {
    std::optional<std::string> text = Files::readWholeFile(ownerFile, kMaxOwnerBytes);
    if (!text) return std::nullopt;
    std::size_t i = 0;
    while (i < text->size() && !std::isdigit(static_cast<unsigned char>((*text)[i]))) ++i;
    long pid = 0;
    std::size_t digits = 0;
    for (; i < text->size() && std::isdigit(static_cast<unsigned char>((*text)[i])) && digits < 9;
         ++i, ++digits) {
        pid = pid * 10 + ((*text)[i] - '0');
    }
    if (digits == 0 || pid <= 0) return std::nullopt;
    return pid;
}

bool alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace

bool held(const Platform& platform) {
    const std::filesystem::path directory = lockDirectory(platform);
    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    std::filesystem::path ownerFile = directory;
    ownerFile += ".owner";
    if (std::optional<long> pid = ownerPid(ownerFile)) return alive(*pid);
    return ::time(nullptr) - info.st_mtime < kOwnerlessLifetimeSeconds;
}

bool awaitFree(const Platform& platform, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (held(platform)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

}  // namespace tarvenix::ClaudeToolLock
