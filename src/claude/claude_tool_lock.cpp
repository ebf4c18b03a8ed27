#include "claude/claude_tool_lock.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "model/number_text.h"
#include "platform/files.h"
#include "platform/json.h"

namespace tarvenix::ClaudeToolLock {

namespace {

constexpr std::size_t kMaxOwnerBytes = 4096;
// The tool touches its lock directory every few seconds while it works, and takes over one that
// has not been touched for about a minute, whoever owns it.
constexpr time_t kStaleAfterSeconds = 60;
constexpr std::chrono::milliseconds kPoll{100};

std::filesystem::path lockDirectory(const Platform& platform) {
    return platform.claudeFolder() / ".oauth_refresh.lock";
}

// What the tool writes of the lock's owner: its process id, the process's start time (field 22
// of /proc/<pid>/stat) and the pid namespace those are valid in.
struct Owner {
    long pid = 0;
    std::optional<std::string> procStart;
    std::optional<std::string> pidDomain;
};

std::optional<std::string> textOf(const Json::Json& document, std::string_view key) {
    const Json::Json* value = Json::member(document, key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer()) return NumberText::decimal(value->get<long long>());
    return std::nullopt;
}

std::optional<Owner> ownerOf(const std::filesystem::path& ownerFile) {
    std::optional<std::string> text = Files::readWholeFile(ownerFile, kMaxOwnerBytes);
    if (!text) return std::nullopt;
    std::optional<Json::Json> document = Json::parseObject(*text);
    if (!document) return std::nullopt;
    const std::optional<std::string> pid = textOf(*document, "pid");
    if (!pid || pid->empty() || pid->size() > 9 ||
        pid->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return Owner{std::stol(*pid), textOf(*document, "procStart"), textOf(*document, "pidDomain")};
}

// Field 22 of /proc/<pid>/stat. The command name (field 2) may hold spaces, so fields are
// counted from the parenthesis that closes it: field 3 comes first after it.
std::optional<std::string> startTimeOf(long pid) {
    std::optional<std::string> stat =
        Files::readWholeFile("/proc/" + NumberText::decimal(pid) + "/stat", kMaxOwnerBytes);
    const std::size_t close = stat ? stat->rfind(')') : std::string::npos;
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number) {
        if (!(fields >> field)) return std::nullopt;
    }
    return field;
}

// "linux:<machine id>:pid:[<inode of our pid namespace>]", as the tool spells it.
std::optional<std::string> ourPidDomain() {
    std::optional<std::string> machine = Files::readWholeFile("/etc/machine-id", kMaxOwnerBytes);
    char link[128] = {};
    const ssize_t length = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    if (!machine || length <= 0) return std::nullopt;
    while (!machine->empty() && std::isspace(static_cast<unsigned char>(machine->back()))) {
        machine->pop_back();
    }
    return "linux:" + *machine + ":" + std::string(link, static_cast<std::size_t>(length));
}

bool stillRunning(const Owner& owner) {
    if (::kill(static_cast<pid_t>(owner.pid), 0) != 0 && errno != EPERM) return false;
    // A process id can be taken again by another process; its start time tells them apart.
    if (owner.procStart) return startTimeOf(owner.pid) == owner.procStart;
    return true;
}

}  // namespace

bool held(const Platform& platform) {
    const std::filesystem::path directory = lockDirectory(platform);
    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (::time(nullptr) - info.st_mtime >= kStaleAfterSeconds) return false;
    std::filesystem::path ownerFile = directory;
    ownerFile += ".owner";
    const std::optional<Owner> owner = ownerOf(ownerFile);
    // An owner we cannot read, or one in another pid namespace, is judged by the age alone.
    if (!owner || (owner->pidDomain && owner->pidDomain != ourPidDomain())) return true;
    return stillRunning(*owner);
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
