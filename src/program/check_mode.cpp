#include <cstdio>

#include "report/check_report.h"
#include "program/modes.h"
#include "report/machine_report.h"
#include "platform/output.h"
#include "program/program_context.h"
#include "program/records_source.h"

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
