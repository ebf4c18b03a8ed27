#pragma once

#include "model/instant.h"
#include "model/machine_exchange.h"
#include "report/machine_report.h"

namespace tarvenix {
class Settings;
}

namespace tarvenix::Entry {

// One output for status bars and scripts made of `records`: a fetch of our own or the tray
// program's, answering the same question the same way.
MachineAnswer machineAnswer(MachineKind kind, const UsageRecords& records, const Settings& settings,
                            Instant now);

}  // namespace tarvenix::Entry
