#pragma once

#include <string>

namespace tarvenix::Entry {

// Each returns the process's exit status.
int runCheckMode();
int runSnapshotMode(int argc, char** argv, const std::string& path);
int runAppMode(int argc, char** argv);

}  // namespace tarvenix::Entry
