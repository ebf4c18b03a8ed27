#include <string>

#include "app/app_modes.h"
#include "platform/diagnostics.h"

// The Qt front end's whole surface: one C entry per mode that needs Qt, found by name when the
// program loads this module. Everything else in the module stays hidden.
#define TARVENIX_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

TARVENIX_MODULE_ENTRY int tarvenix_run_snapshot_mode(int argc, char** argv, const char* path,
                                                     bool verbose) {
    const tarvenix::Diagnostics diagnostics(verbose);
    return tarvenix::Entry::runSnapshotMode(argc, argv, std::string(path), diagnostics);
}

TARVENIX_MODULE_ENTRY int tarvenix_run_app_mode(int argc, char** argv, bool verbose) {
    const tarvenix::Diagnostics diagnostics(verbose);
    return tarvenix::Entry::runAppMode(argc, argv, diagnostics);
}
