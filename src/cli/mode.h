#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvenix::Entry {

struct HelpMode {};
struct VersionMode {};
// A command line the program cannot take: `reason` is one line, without the program's name;
// `suggestion` the option an unknown one was most likely meant to be, or empty.
struct UsageError {
    std::string reason;
    std::string suggestion;
};
struct CheckMode {};
struct JsonMode {};
struct WaybarMode {};
struct StatusMode {};
struct I3blocksMode {};
struct PolybarMode {};
struct SnapshotMode {
    std::string path;
};
struct AppMode {};
// --history: the recorded samples, from the file only.
struct HistoryMode {
    std::optional<std::string> since;    // as given; checked by the parser
    std::optional<std::string> service;  // "claude" or "codex"; absent: both
    bool json = false;                   // else CSV
};
using Mode =
    std::variant<HelpMode, VersionMode, UsageError, CheckMode, JsonMode, WaybarMode, StatusMode,
                 I3blocksMode, PolybarMode, SnapshotMode, AppMode, HistoryMode>;

// What the command line asks for: the run, and whether it says what it does on standard error.
struct Invocation {
    Mode mode;
    bool verbose = false;
};

// Whether --since's value names a moment the history can be read from. The grammar is the
// history's own, in the core: the program asks it only when --since is given.
using SinceCheck = std::function<bool(std::string_view since)>;

// The argument list as the process received it, program path first. Needs no display: the
// options Qt takes in the tray program are recognised here by name and left for Qt.
Invocation parseArguments(const std::vector<std::string>& arguments,
                          const SinceCheck& sinceReadable);

}  // namespace tarvenix::Entry
