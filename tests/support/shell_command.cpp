#include "support/shell_command.h"

#include <cstdio>

namespace tarvenix::testing {

ShellResult runShellCommand(const std::string& command, const std::string& input) {
    ShellResult result;
    if (input.empty()) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        result.status = pclose(pipe);
    } else {
        FILE* pipe = popen(command.c_str(), "w");
        if (!pipe) return result;
        fwrite(input.data(), 1, input.size(), pipe);
        result.status = pclose(pipe);
    }
    return result;
}

}  // namespace tarvenix::testing
