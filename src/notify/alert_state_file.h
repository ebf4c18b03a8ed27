#pragma once

#include <cstddef>
#include <filesystem>

#include "notify/limit_alerts.h"

namespace tarvenix::AlertStateFile {

// $XDG_STATE_HOME/tarvenix/notified.json, or ~/.local/state/tarvenix/notified.json.
std::filesystem::path defaultPath(const std::filesystem::path& home);

// A few hundred bytes per limit; a file past this is no state of ours and is not read.
inline constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

// What the file holds; a missing, unreadable or oversized file, anything but a regular file, or an
// entry of the wrong shape, counts as nothing told.
LimitAlerts::State load(const std::filesystem::path& file);

// Atomic and owner-only; creates the folders (given their parent's owner when root works in a
// user's home). A symbolic link at `file` is replaced by the file. False when the file could not
// be written, with the errno in `error` when given.
bool save(const std::filesystem::path& file, const LimitAlerts::State& state, int* error = nullptr);

}  // namespace tarvenix::AlertStateFile
