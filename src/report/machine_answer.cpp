#include "report/machine_answer.h"

#include "report/status_bar_lines.h"

namespace tarvenix::Entry {

MachineAnswer machineAnswer(MachineKind kind, const UsageRecords& records, const Settings& settings,
                            Instant now) {
    MachineAnswer answer;
    switch (kind) {
        case MachineKind::json:
            answer.out = jsonReport(records, now);
            answer.status = jsonExitStatus(records, settings);
            break;
        case MachineKind::waybar:
            answer.out = waybarLine(records, settings, now);
            break;
        case MachineKind::i3blocks:
            answer.out = i3blocksLines(records, settings, now);
            break;
        case MachineKind::polybar:
            answer.out = polybarLine(records, settings, now);
            break;
        case MachineKind::status:
            answer.out = statusLine(records, settings, now) + "\n";
            break;
    }
    answer.err = warningLines(records);
    return answer;
}

}  // namespace tarvenix::Entry
