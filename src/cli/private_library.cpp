#include "cli/private_library.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/diagnostics.h"

namespace tarvenix::Entry {

namespace {

namespace fs = std::filesystem;

std::string loaderReason() {
    const char* reason = dlerror();
    return reason ? reason : "sin motivo";
}

}  // namespace

std::optional<PrivateLibrary> PrivateLibrary::open(const char* fileName,
                                                   const Diagnostics& diagnostics) {
    std::error_code error;
    const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error) {
        diagnostics.debug(std::string(fileName) +
                          ": no sé dónde está el programa: " + error.message());
        return std::nullopt;
    }
    for (const fs::path& candidate :
         {folder / fileName, folder / TARVENIX_PRIVATE_LIBRARY_RELATIVE_DIR / fileName}) {
        // Bound lazily, as the libraries a program links are: binding each of the core's and its
        // libraries' symbols at once would cost more than a short mode's whole work.
        if (void* handle = dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
            diagnostics.debug("biblioteca: " + candidate.lexically_normal().string());
            return PrivateLibrary(handle, fileName);
        }
        diagnostics.debug("biblioteca: no pude cargar " + candidate.lexically_normal().string() +
                          ": " + loaderReason());
    }
    return std::nullopt;
}

void* PrivateLibrary::entry(const char* name, const Diagnostics& diagnostics) const {
    void* found = dlsym(handle_, name);
    if (found == nullptr)
        diagnostics.debug(std::string(fileName_) + ": falta " + name + ": " + loaderReason());
    return found;
}

}  // namespace tarvenix::Entry
