#pragma once

#include <optional>
#include <string>

#include "model/service_usage.h"

namespace tarvenix {
class Settings;
}

namespace tarvenix::MenuBarText {

// The smallest left percentage among the rows that have a reset time; absent when none has.
std::optional<double> worstLeft(const ServiceUsage& usage);

// The summary beside the tray icon, from the two records and the settings as they are now.
std::string text(const ServiceUsage& claude, const ServiceUsage& codex, const Settings& settings);

}  // namespace tarvenix::MenuBarText
