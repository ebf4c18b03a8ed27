#pragma once

#include <string>
#include <string_view>

#include "cli/mode.h"
#include "model/machine_exchange.h"

namespace tarvenix {
class Diagnostics;
}

namespace tarvenix::Entry {

// The modes the front hands to a library of its own: the core for those that fetch or read the
// history, the Qt module for the tray program and the snapshot. Each returns the process's exit
// status; a library that cannot be loaded says so on standard error and gives 1.
int runCheck(const Diagnostics& diagnostics);
// The running tray program's answer when one gives it, else a fetch of our own.
int runMachine(MachineKind kind, const Diagnostics& diagnostics);
int runHistory(const HistoryMode& mode, const Diagnostics& diagnostics);
int runSnapshot(int argc, char** argv, const std::string& path, const Diagnostics& diagnostics);
int runTray(int argc, char** argv, const Diagnostics& diagnostics);

// Asked of the core while the command line is read.
bool sinceReadable(std::string_view since, const Diagnostics& diagnostics);
// The settings file --help names; empty when the core cannot be loaded.
std::string settingsFile(const Diagnostics& diagnostics);

}  // namespace tarvenix::Entry
