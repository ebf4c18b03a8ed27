#include <cstdio>

#include "platform/output.h"
#include "program/modes.h"
#include "program/program_context.h"
#include "program/records_source.h"
#include "report/machine_answer.h"

namespace tarvenix::Entry {

int runMachineMode(MachineKind kind, const Diagnostics& diagnostics) {
    ProgramContext context(diagnostics);
    const MachineAnswer answer =
        machineAnswer(kind, fetchAll(context), context.settings(), context.clock().now());
    const bool written = writeAll(stdout, answer.out);
    writeAll(stderr, answer.err);
    return written ? answer.status : 1;
}

}  // namespace tarvenix::Entry
