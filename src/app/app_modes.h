#pragma once

#include <string>

namespace tarvenix {
class Diagnostics;
}

namespace tarvenix::Entry {

// The modes that need Qt; each returns the process's exit status.
int runSnapshotMode(int argc, char** argv, const std::string& path, const Diagnostics& diagnostics);
int runAppMode(int argc, char** argv, const Diagnostics& diagnostics);

}  // namespace tarvenix::Entry
