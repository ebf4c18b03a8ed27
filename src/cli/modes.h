#pragma once

#include <string>

#include "cli/mode.h"

namespace tarvenix {
class Diagnostics;
}

namespace tarvenix::Entry {

// Each returns the process's exit status.
int runCheckMode(const Diagnostics& diagnostics);
// --json, --waybar or --status.
int runMachineMode(const Mode& mode, const Diagnostics& diagnostics);
int runSnapshotMode(int argc, char** argv, const std::string& path, const Diagnostics& diagnostics);
// --history: answered from the file, without a fetch.
int runHistoryMode(const HistoryMode& mode, const Diagnostics& diagnostics);
int runAppMode(int argc, char** argv, const Diagnostics& diagnostics);

}  // namespace tarvenix::Entry
