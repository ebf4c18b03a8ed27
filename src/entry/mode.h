#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvenix::Entry {

struct HelpMode {};
struct VersionMode {};
// A command line the program cannot take: `reason` is one line, without the program's name.
struct UsageError {
    std::string reason;
};
struct CheckMode {};
struct JsonMode {};
struct WaybarMode {};
struct StatusMode {};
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
using Mode = std::variant<HelpMode, VersionMode, UsageError, CheckMode, JsonMode, WaybarMode,
                          StatusMode, SnapshotMode, AppMode, HistoryMode>;

// What the command line asks for: the run, and whether it says what it does on standard error.
struct Invocation {
    Mode mode;
    bool verbose = false;
};

// The argument list as the process received it, program path first. Needs no display: the
// options Qt takes in the tray program are recognised here by name and left for Qt.
Invocation parseArguments(const std::vector<std::string>& arguments);

}  // namespace tarvenix::Entry
