#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::Entry {

// The tray program's socket in `folder` (see runtimeFolder()).
std::filesystem::path programSocket(const std::filesystem::path& folder);

// Sends `request` to the running tray program over its local socket and returns everything it
// answers until it closes; nothing when no program listens there, the one listening runs as
// another user, it does not answer within `limit`, or its answer runs past 1 MiB. Plain POSIX,
// so the command line needs no Qt for it.
std::optional<std::string> askRunningProgram(const std::filesystem::path& socket,
                                             std::string_view request,
                                             std::chrono::milliseconds limit);

}  // namespace tarvenix::Entry
