#pragma once

#include <optional>

#include "model/machine_exchange.h"

namespace tarvenix {
class Diagnostics;
}

namespace tarvenix::Entry {

// The running tray program's answer to an output for status bars and scripts, made from the
// records it holds; nothing when no tray program of ours answers in time, or its answer is not
// one. A status bar that runs us every few seconds then costs no request to the vendors and
// loads no library of the core.
std::optional<MachineAnswer> askTrayProgram(MachineKind kind, const Diagnostics& diagnostics);

}  // namespace tarvenix::Entry
