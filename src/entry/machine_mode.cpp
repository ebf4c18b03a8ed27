#include <cstdio>
#include <variant>

#include "entry/machine_report.h"
#include "entry/modes.h"
#include "entry/output.h"
#include "entry/program_context.h"
#include "entry/records_source.h"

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
    } else {
        text = statusLine(records, context.settings(), now) + "\n";
    }
    const bool written = writeAll(stdout, text);
    writeAll(stderr, warningLines(records));
    return written ? status : 1;
}

}  // namespace tarvenix::Entry
