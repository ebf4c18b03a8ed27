#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <type_traits>
#include <variant>
#include <vector>

#include "build_config.h"
#include "cli/help_text.h"
#include "cli/library_modes.h"
#include "cli/mode.h"
#include "platform/diagnostics.h"
#include "platform/output.h"

namespace {

// -v/--verbose, or TARVENIX_DEBUG=1 for a program started from a desktop with no command line.
bool verboseRun(bool fromArguments) {
    const char* debug = std::getenv("TARVENIX_DEBUG");
    return fromArguments || (debug && std::string_view(debug) == "1");
}

}  // namespace

// Only a failed allocation can throw here, and it ends the process either way.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
    using namespace tarvenix::Entry;
    using tarvenix::writeAll;
    // The process holds live OAuth tokens: no core dump may carry them to disk.
    ::prctl(PR_SET_DUMPABLE, 0);
    // A peer that closes its end (a TLS server mid-answer, a pipe reading our report) must end
    // one operation, not the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file size limit a write fails with an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const Invocation invocation = parseArguments(
        std::vector<std::string>(argv, argv + argc),
        [](std::string_view since) { return sinceReadable(since, tarvenix::Diagnostics::none()); });
    const tarvenix::Diagnostics diagnostics(verboseRun(invocation.verbose));
    return std::visit(
        [&](const auto& mode) -> int {
            using M = std::decay_t<decltype(mode)>;
            if constexpr (std::is_same_v<M, HelpMode>) {
                return writeAll(stdout, helpText(settingsFile(diagnostics))) ? 0 : 1;
            } else if constexpr (std::is_same_v<M, VersionMode>) {
                return writeAll(stdout, versionLine(tarvenix::Build::kVersion)) ? 0 : 1;
            } else if constexpr (std::is_same_v<M, UsageError>) {
                writeAll(stderr, usageErrorText(mode.reason, mode.suggestion));
                return 2;
            } else if constexpr (std::is_same_v<M, CheckMode>) {
                return runCheck(diagnostics);
            } else if constexpr (std::is_same_v<M, JsonMode>) {
                return runMachine(tarvenix::MachineKind::json, diagnostics);
            } else if constexpr (std::is_same_v<M, WaybarMode>) {
                return runMachine(tarvenix::MachineKind::waybar, diagnostics);
            } else if constexpr (std::is_same_v<M, StatusMode>) {
                return runMachine(tarvenix::MachineKind::status, diagnostics);
            } else if constexpr (std::is_same_v<M, I3blocksMode>) {
                return runMachine(tarvenix::MachineKind::i3blocks, diagnostics);
            } else if constexpr (std::is_same_v<M, PolybarMode>) {
                return runMachine(tarvenix::MachineKind::polybar, diagnostics);
            } else if constexpr (std::is_same_v<M, HistoryMode>) {
                return runHistory(mode, diagnostics);
            } else if constexpr (std::is_same_v<M, SnapshotMode>) {
                return runSnapshot(argc, argv, mode.path, diagnostics);
            } else {
                return runTray(argc, argv, diagnostics);
            }
        },
        invocation.mode);
}
