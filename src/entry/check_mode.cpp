#include <cstdio>

#include "entry/check_report.h"
#include "entry/machine_report.h"
#include "entry/modes.h"
#include "entry/output.h"
#include "entry/program_context.h"
#include "entry/records_source.h"

namespace tarvenix::Entry {

int runCheckMode(const Diagnostics& diagnostics) {
    ProgramContext context(diagnostics);
    // Both services at once; the report waits for both and lists Claude first.
    const UsageRecords records = fetchBoth(context);
    const std::string report = formatCheckReport(
        {{"Claude Code", records.claude}, {"Codex", records.codex}}, context.clock());
    const bool written = writeAll(stdout, report);
    writeAll(stderr, warningLines(records));
    return written ? 0 : 1;
}

}  // namespace tarvenix::Entry
