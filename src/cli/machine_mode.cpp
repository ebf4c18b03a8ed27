#include <cstdio>
#include <variant>

#include "cli/machine_report.h"
#include "cli/modes.h"
#include "cli/output.h"
#include "cli/program_context.h"
#include "cli/records_source.h"
#include "cli/status_bar_lines.h"

namespace tarvenix::Entry {

int runMachineMode(const Mode& mode, const Diagnostics& diagnostics) {
    ProgramContext context(diagnostics);
    const UsageRecords records = currentRecords(context);
    const Instant now = context.clock().now();

    std::string text;
    int status = 0;
    if (std::holds_alternative<JsonMode>(mode)) {
        text = jsonReport(records, now);
        status = jsonExitStatus(records, context.settings());
    } else if (std::holds_alternative<WaybarMode>(mode)) {
        text = waybarLine(records, context.settings(), now);
    } else if (std::holds_alternative<I3blocksMode>(mode)) {
        text = i3blocksLines(records, context.settings(), now);
    } else if (std::holds_alternative<PolybarMode>(mode)) {
        text = polybarLine(records, context.settings(), now);
    } else {
        text = statusLine(records, context.settings(), now) + "\n";
    }
    const bool written = writeAll(stdout, text);
    writeAll(stderr, warningLines(records));
    return written ? status : 1;
}

}  // namespace tarvenix::Entry
