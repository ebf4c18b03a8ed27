#pragma once

#include <filesystem>

#include "notify/limit_alerts.h"

namespace tarvenix::AlertStateFile {

// $XDG_STATE_HOME/tarvenix/notified.json, or ~/.local/state/tarvenix/notified.json.
std::filesystem::path defaultPath(const std::filesystem::path& home);

// What the file holds; a missing or unreadable file, or an entry of the wrong shape, counts as
// nothing told.
LimitAlerts::State load(const std::filesystem::path& file);

// Atomic and owner-only; creates the folder. False when the file could not be written.
bool save(const std::filesystem::path& file, const LimitAlerts::State& state);

}  // namespace tarvenix::AlertStateFile
