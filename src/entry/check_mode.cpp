#include <cstdio>
#include <initializer_list>
#include <string>
#include <thread>

#include "claude/claude_provider.h"
#include "codex/codex_provider.h"
#include "entry/check_report.h"
#include "entry/modes.h"
#include "entry/program_context.h"

namespace tarvenix::Entry {

namespace {

void printWarnings(std::initializer_list<const ServiceUsage*> services) {
    for (const ServiceUsage* usage : services) {
        for (const std::string& warning : usage->warnings) {
            const std::string line = "Aviso: " + warning + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
    }
    std::fflush(stderr);
}

}  // namespace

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
    printWarnings({&claude, &codex});
    return 0;
}

}  // namespace tarvenix::Entry
