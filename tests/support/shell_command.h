#pragma once

#include <string>

namespace tarvenix::testing {

struct ShellResult {
    int status = -1;  // as pclose gives it; -1 when the command could not be run
    std::string out;  // what it printed, when it was given no input
};

// Runs a command through the shell. With `input`, feeds it that on standard input instead of
// reading what it prints.
ShellResult runShellCommand(const std::string& command, const std::string& input = {});

}  // namespace tarvenix::testing
