#include "cli/mode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "model/services.h"

namespace tarvenix::Entry {

namespace {

// Qt's own command-line options (QGuiApplication, QApplication and the X11 platform). Qt takes
// them with one dash or two, and the ones with a value also as "-name=value".
constexpr std::array<std::string_view, 15> kQtOptionsWithValue = {
    "platform",      "platformpluginpath",
    "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry",
    "qwindowicon",   "qwindowtitle",
    "session",       "display",
    "geometry",      "name",
    "title",         "style",
    "stylesheet"};
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "widgetcount", "nograb",
                                                      "dograb",  "sync",        "testability"};

// The outputs that print and end; any two different ones cannot be combined.
constexpr std::array<std::string_view, 6> kOutputs = {"--check",  "--json",     "--waybar",
                                                      "--status", "--i3blocks", "--polybar"};
// Every option of ours, for the suggestion after an unknown one.
constexpr std::array<std::string_view, 14> kOwnOptions = {
    "--check",   "--json",  "--waybar",  "--status", "--i3blocks", "--polybar", "--snapshot",
    "--history", "--since", "--service", "--format", "--verbose",  "--help",    "--version"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "-style=fusion": a Qt option and its value in one argument.
bool withJoinedQtValue(std::string_view name) {
    const auto equals = name.find('=');
    return equals != std::string_view::npos &&
           contains(kQtOptionsWithValue, name.substr(0, equals));
}

// The option's name without its dashes, when it has one or two.
std::string_view qtName(std::string_view argument) {
    argument.remove_prefix(1);
    if (argument.starts_with('-')) argument.remove_prefix(1);
    return argument;
}

struct Scan {
    bool help = false;
    bool version = false;
    bool verbose = false;
    std::optional<std::string> firstUnknown;
    std::optional<std::string> missingValue;
    std::vector<std::string> outputs;  // --check, --json, --waybar… as they came
    bool snapshotSeen = false;
    std::optional<std::string> snapshotPath;
    bool history = false;
    // --since, --service and --format with their values, the first of each.
    std::optional<std::string> since;
    std::optional<std::string> service;
    std::optional<std::string> format;
    std::optional<std::string> historyOption;  // the first of them, for a misplaced one
};

// What --history's options allow, or the reason it cannot run.
std::variant<HistoryMode, UsageError> historyMode(const Scan& found,
                                                  const SinceCheck& sinceReadable) {
    HistoryMode mode{found.since, found.service, false};
    if (found.since && !sinceReadable(*found.since))
        return UsageError{
            "no entiendo --since " + *found.since + " (use 7d, 24h o una fecha como 2026-12-01)",
            {}};
    if (found.service && !Services::fromKey(*found.service))
        return UsageError{"servicio desconocido: " + *found.service + " (claude o codex)", {}};
    if (found.format && *found.format != "csv" && *found.format != "json")
        return UsageError{"formato desconocido: " + *found.format + " (csv o json)", {}};
    mode.json = found.format == "json";
    return mode;
}

Scan scan(const std::vector<std::string>& arguments) {
    Scan found;
    auto remember = [&](std::optional<std::string>& slot, const std::string& value) {
        if (!slot) slot = value;
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool last = i + 1 == arguments.size();
        if (argument == "-h" || argument == "--help") {
            found.help = true;
        } else if (argument == "--version") {
            found.version = true;
        } else if (argument == "-v" || argument == "--verbose") {
            found.verbose = true;
        } else if (contains(kOutputs, argument)) {
            found.outputs.push_back(argument);
        } else if (argument == "--history") {
            found.history = true;
        } else if (argument == "--since" || argument == "--service" || argument == "--format") {
            if (!found.historyOption) found.historyOption = argument;
            if (last) {
                remember(found.missingValue, argument);
            } else {
                auto& slot = argument == "--since"     ? found.since
                             : argument == "--service" ? found.service
                                                       : found.format;
                remember(slot, arguments[++i]);
            }
        } else if (argument == "--snapshot") {
            // The path is taken verbatim, dashes and all; only the first --snapshot counts. A
            // --check or a help option right after it still counts as well.
            if (!last) {
                const std::string& path = arguments[i + 1];
                if (!found.snapshotSeen) found.snapshotPath = path;
                if (path == "--check") found.outputs.push_back(path);
                if (path == "-h" || path == "--help") found.help = true;
                ++i;
            }
            found.snapshotSeen = true;
        } else if (const std::string_view name = qtName(argument);
                   argument == "--" || !argument.starts_with('-') || contains(kQtFlags, name) ||
                   withJoinedQtValue(name)) {
            // Not an option of ours, or one of Qt's that is whole as it stands: left for Qt,
            // which ignores what it does not know.
        } else if (contains(kQtOptionsWithValue, name)) {
            if (last)
                remember(found.missingValue, argument);
            else
                ++i;
        } else {
            remember(found.firstUnknown, argument);
        }
    }
    return found;
}

// Edits (a letter added, dropped, changed, or two swapped) from `a` to `b`.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The option of ours an unknown one is two edits or fewer away from, the nearest first; empty
// when none is that near.
std::string nearestOption(std::string_view unknown) {
    constexpr std::size_t kMostEdits = 2;
    std::string_view best;
    std::size_t bestDistance = kMostEdits + 1;
    for (std::string_view option : kOwnOptions) {
        const std::size_t distance = editDistance(unknown, option);
        if (distance < bestDistance) {
            best = option;
            bestDistance = distance;
        }
    }
    return std::string(best);
}

UsageError usageError(std::string reason) { return UsageError{std::move(reason), {}}; }

}  // namespace

Invocation parseArguments(const std::vector<std::string>& arguments,
                          const SinceCheck& sinceReadable) {
    const Scan found = scan(arguments);
    Invocation invocation{AppMode{}, found.verbose};
    if (found.help) {
        invocation.mode = HelpMode{};
    } else if (found.version) {
        invocation.mode = VersionMode{};
    } else if (found.firstUnknown) {
        invocation.mode = UsageError{"opción desconocida: " + *found.firstUnknown,
                                     nearestOption(*found.firstUnknown)};
    } else if (found.missingValue) {
        invocation.mode = usageError("falta el valor de " + *found.missingValue);
    } else if (found.history && !found.outputs.empty()) {
        invocation.mode =
            usageError("--history y " + found.outputs.front() + " no se pueden usar juntas");
    } else if (found.history) {
        std::visit([&](const auto& chosen) { invocation.mode = chosen; },
                   historyMode(found, sinceReadable));
    } else if (found.historyOption) {
        invocation.mode = usageError(*found.historyOption + " solo vale con --history");
    } else if (std::find(found.outputs.begin(), found.outputs.end(), "--check") !=
               found.outputs.end()) {
        // The report wins over everything else that prints, as it always has.
        invocation.mode = CheckMode{};
    } else if (!found.outputs.empty()) {
        const std::string& first = found.outputs.front();
        auto other = std::find_if(found.outputs.begin(), found.outputs.end(),
                                  [&](const std::string& output) { return output != first; });
        if (other != found.outputs.end()) {
            invocation.mode = usageError(first + " y " + *other + " no se pueden usar juntas");
        } else if (first == "--json") {
            invocation.mode = JsonMode{};
        } else if (first == "--waybar") {
            invocation.mode = WaybarMode{};
        } else if (first == "--i3blocks") {
            invocation.mode = I3blocksMode{};
        } else if (first == "--polybar") {
            invocation.mode = PolybarMode{};
        } else {
            invocation.mode = StatusMode{};
        }
    } else if (found.snapshotSeen) {
        if (found.snapshotPath)
            invocation.mode = SnapshotMode{*found.snapshotPath};
        else
            invocation.mode = usageError("falta la ruta del archivo después de --snapshot");
    }
    return invocation;
}

}  // namespace tarvenix::Entry
