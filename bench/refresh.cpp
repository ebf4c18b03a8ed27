// Runs COUNT refreshes of both services with the program's own seams (settings, home and trust
// from the environment, as the program reads them) and prints the processor time of each, in
// milliseconds, one per line. The first one also builds what the process keeps.
//
//   bench_refresh COUNT

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <thread>

#include "claude/claude_provider.h"
#include "codex/codex_provider.h"
#include "program/program_context.h"

namespace {

double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc == 2 ? std::stoi(argv[1]) : 10;
    tarvenix::Entry::ProgramContext context(tarvenix::Diagnostics::none());
    for (int i = 0; i < count; ++i) {
        const double before = cpuMilliseconds();
        tarvenix::ServiceUsage claude;
        tarvenix::ServiceUsage codex;
        {
            std::jthread a([&] { claude = tarvenix::ClaudeProvider::fetch(context.platform()); });
            std::jthread b([&] { codex = tarvenix::CodexProvider::fetch(context.platform()); });
        }
        if (claude.error || codex.error) {
            std::fputs("bench_refresh: a fetch failed\n", stderr);
            return 1;
        }
        std::printf("%.3f\n", cpuMilliseconds() - before);
    }
    return 0;
}
