#include <optional>
#include <string>

#include "history/history_export.h"
#include "platform/diagnostics.h"
#include "platform/settings.h"
#include "program/modes.h"

// The core library's face to the program's front: one C entry per mode that fetches or reads the
// history, found by name once the front has loaded the library. Only plain values cross.
#define TARVENIX_CORE_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

std::optional<std::string> given(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

TARVENIX_CORE_ENTRY int tarvenix_run_check_mode(bool verbose) {
    const tarvenix::Diagnostics diagnostics(verbose);
    return tarvenix::Entry::runCheckMode(diagnostics);
}

TARVENIX_CORE_ENTRY int tarvenix_run_machine_mode(int kind, bool verbose) {
    const tarvenix::Diagnostics diagnostics(verbose);
    return tarvenix::Entry::runMachineMode(static_cast<tarvenix::MachineKind>(kind), diagnostics);
}

// `since` and `service` may be null: not given.
TARVENIX_CORE_ENTRY int tarvenix_run_history_mode(const char* since, const char* service, bool json,
                                                  bool verbose) {
    const tarvenix::Diagnostics diagnostics(verbose);
    return tarvenix::Entry::runHistoryMode(given(since), given(service), json, diagnostics);
}

TARVENIX_CORE_ENTRY bool tarvenix_since_readable(const char* since) {
    return tarvenix::HistoryExport::parseSince(since, 0).has_value();
}

// The settings file --help names; the text lives as long as the process.
TARVENIX_CORE_ENTRY const char* tarvenix_settings_file() {
    static const std::string path = tarvenix::Settings::defaultPath().string();
    return path.c_str();
}
