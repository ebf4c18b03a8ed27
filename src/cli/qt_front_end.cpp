#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/modes.h"
#include "platform/diagnostics.h"

namespace tarvenix::Entry {

namespace {

namespace fs = std::filesystem;

constexpr const char* kModuleName = "tarvenix-qt.so";

// Beside the program in a build tree, in the library folder once installed. A verbose run says
// which file was tried and why the loader refused it.
void* openModule(const Diagnostics& diagnostics) {
    std::error_code error;
    const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error) {
        diagnostics.debug("módulo Qt: no sé dónde está el programa: " + error.message());
        return nullptr;
    }
    for (const fs::path& candidate :
         {folder / kModuleName, folder / TARVENIX_QT_MODULE_RELATIVE_DIR / kModuleName}) {
        if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            diagnostics.debug("módulo Qt: " + candidate.lexically_normal().string());
            return module;
        }
        const char* reason = dlerror();
        diagnostics.debug("módulo Qt: no pude cargar " + candidate.lexically_normal().string() +
                          ": " + (reason ? reason : "sin motivo"));
    }
    return nullptr;
}

// The module stays loaded for the rest of the process: Qt cannot be unloaded safely.
void* entryPoint(const char* name, const Diagnostics& diagnostics) {
    static void* module = openModule(diagnostics);
    if (module == nullptr) {
        std::fputs("No pude cargar la interfaz gráfica de Tarvenix.\n", stderr);
        return nullptr;
    }
    void* entry = dlsym(module, name);
    if (entry == nullptr) {
        const char* reason = dlerror();
        diagnostics.debug(std::string("módulo Qt: falta ") + name + ": " +
                          (reason ? reason : "sin motivo"));
        std::fputs("No pude cargar la interfaz gráfica de Tarvenix.\n", stderr);
    }
    return entry;
}

}  // namespace

// The module keeps a core of its own, so only plain values cross: the diagnostics are made anew
// on the other side from the verbosity chosen here.
int runSnapshotMode(int argc, char** argv, const std::string& path,
                    const Diagnostics& diagnostics) {
    using Entry = int (*)(int, char**, const char*, bool);
    auto run = reinterpret_cast<Entry>(entryPoint("tarvenix_run_snapshot_mode", diagnostics));
    return run == nullptr ? 1 : run(argc, argv, path.c_str(), diagnostics.verbose());
}

int runAppMode(int argc, char** argv, const Diagnostics& diagnostics) {
    using Entry = int (*)(int, char**, bool);
    auto run = reinterpret_cast<Entry>(entryPoint("tarvenix_run_app_mode", diagnostics));
    return run == nullptr ? 1 : run(argc, argv, diagnostics.verbose());
}

}  // namespace tarvenix::Entry
