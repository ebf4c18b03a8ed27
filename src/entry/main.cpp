#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <type_traits>
#include <variant>
#include <vector>

#include "entry/mode.h"
#include "entry/modes.h"

int main(int argc, char** argv) {
    using namespace tarvenix::Entry;
    // The process holds live OAuth tokens: no core dump may carry them to disk.
    ::prctl(PR_SET_DUMPABLE, 0);
    // A peer that closes its end (a TLS server mid-answer, a pipe reading our report) must end
    // one operation, not the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv, argv + argc);
    return std::visit(
        [&](const auto& mode) -> int {
            using M = std::decay_t<decltype(mode)>;
            if constexpr (std::is_same_v<M, CheckMode>) {
                return runCheckMode();
            } else if constexpr (std::is_same_v<M, SnapshotMode>) {
                return runSnapshotMode(argc, argv, mode.path);
            } else {
                return runAppMode(argc, argv);
            }
        },
        selectMode(arguments));
}
