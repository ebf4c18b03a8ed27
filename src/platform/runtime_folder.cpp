#include "platform/runtime_folder.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tarvenix {

std::filesystem::path runtimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        return runtime;
    }
    std::filesystem::path temp = "/tmp";
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && tmpdir[0] == '/') temp = tmpdir;
    return temp / ("tarvenix-" + std::to_string(::getuid()));
}

}  // namespace tarvenix
