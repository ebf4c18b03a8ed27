#include <cstdio>
#include <thread>

#include "claude/claude_provider.h"
#include "codex/codex_provider.h"
#include "entry/check_report.h"
#include "entry/modes.h"
#include "entry/program_context.h"

namespace tarvenix::Entry {

int runCheckMode() {
    ProgramContext context;
    ServiceUsage claude;
    ServiceUsage codex;
    {
        // Both services at once; the report waits for both and lists Claude first.
        std::jthread claudeFetch([&] { claude = ClaudeProvider::fetch(context.platform()); });
        std::jthread codexFetch([&] { codex = CodexProvider::fetch(context.platform()); });
    }
    const std::string report =
        formatCheckReport({{"Claude Code", claude}, {"Codex", codex}}, context.clock());
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace tarvenix::Entry
