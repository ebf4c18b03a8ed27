#pragma once

#include <optional>
#include <string>

#include "model/machine_exchange.h"

namespace tarvenix {
class Diagnostics;
}

namespace tarvenix::Entry {

// The modes that fetch or read the history, print and end; each returns the process's exit
// status.
int runCheckMode(const Diagnostics& diagnostics);
// --json, --waybar, --status, --i3blocks or --polybar, from a fetch of our own.
int runMachineMode(MachineKind kind, const Diagnostics& diagnostics);
// --history: answered from the file, without a fetch. `service` is "claude" or "codex".
int runHistoryMode(const std::optional<std::string>& since,
                   const std::optional<std::string>& service, bool json,
                   const Diagnostics& diagnostics);

}  // namespace tarvenix::Entry
