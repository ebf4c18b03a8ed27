#include "cli/library_modes.h"

#include <cstdio>
#include <optional>

#include "cli/private_library.h"
#include "cli/tray_question.h"
#include "platform/diagnostics.h"
#include "platform/output.h"

namespace tarvenix::Entry {

namespace {

constexpr const char* kNoCore = "No pude cargar el núcleo de Tarvenix.\n";
constexpr const char* kNoInterface = "No pude cargar la interfaz gráfica de Tarvenix.\n";

enum class Library { core, qt };

// Each library is loaded once, by the first mode that needs it.
const std::optional<PrivateLibrary>& library(Library which, const Diagnostics& diagnostics) {
    if (which == Library::core) {
        static const std::optional<PrivateLibrary> core =
            PrivateLibrary::open(kCoreLibrary, diagnostics);
        return core;
    }
    static const std::optional<PrivateLibrary> qt = PrivateLibrary::open(kQtModule, diagnostics);
    return qt;
}

// The entry `name` of a library as a function of type `Entry`; nothing, said on standard error
// as `failure`, when the library or its entry is missing.
template <class Entry>
Entry entry(Library which, const char* name, const char* failure, const Diagnostics& diagnostics) {
    const auto& found = library(which, diagnostics);
    void* address = found ? found->entry(name, diagnostics) : nullptr;
    if (address == nullptr) writeAll(stderr, failure);
    return reinterpret_cast<Entry>(address);
}

}  // namespace

int runCheck(const Diagnostics& diagnostics) {
    auto run = entry<int (*)(bool)>(Library::core, "tarvenix_run_check_mode", kNoCore, diagnostics);
    return run == nullptr ? 1 : run(diagnostics.verbose());
}

int runMachine(MachineKind kind, const Diagnostics& diagnostics) {
    if (const auto answer = askTrayProgram(kind, diagnostics)) {
        const bool written = writeAll(stdout, answer->out);
        writeAll(stderr, answer->err);
        return written ? answer->status : 1;
    }
    auto run =
        entry<int (*)(int, bool)>(Library::core, "tarvenix_run_machine_mode", kNoCore, diagnostics);
    return run == nullptr ? 1 : run(static_cast<int>(kind), diagnostics.verbose());
}

int runHistory(const HistoryMode& mode, const Diagnostics& diagnostics) {
    auto run = entry<int (*)(const char*, const char*, bool, bool)>(
        Library::core, "tarvenix_run_history_mode", kNoCore, diagnostics);
    if (run == nullptr) return 1;
    return run(mode.since ? mode.since->c_str() : nullptr,
               mode.service ? mode.service->c_str() : nullptr, mode.json, diagnostics.verbose());
}

int runSnapshot(int argc, char** argv, const std::string& path, const Diagnostics& diagnostics) {
    auto run = entry<int (*)(int, char**, const char*, bool)>(
        Library::qt, "tarvenix_run_snapshot_mode", kNoInterface, diagnostics);
    return run == nullptr ? 1 : run(argc, argv, path.c_str(), diagnostics.verbose());
}

int runTray(int argc, char** argv, const Diagnostics& diagnostics) {
    auto run = entry<int (*)(int, char**, bool)>(Library::qt, "tarvenix_run_app_mode", kNoInterface,
                                                 diagnostics);
    return run == nullptr ? 1 : run(argc, argv, diagnostics.verbose());
}

bool sinceReadable(std::string_view since, const Diagnostics& diagnostics) {
    auto readable = entry<bool (*)(const char*)>(Library::core, "tarvenix_since_readable", kNoCore,
                                                 diagnostics);
    // Without the core the history cannot be read either; the mode says so when it runs.
    return readable == nullptr || readable(std::string(since).c_str());
}

std::string settingsFile(const Diagnostics& diagnostics) {
    auto file =
        entry<const char* (*)()>(Library::core, "tarvenix_settings_file", kNoCore, diagnostics);
    return file == nullptr ? std::string() : std::string(file());
}

}  // namespace tarvenix::Entry
