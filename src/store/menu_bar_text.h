#pragma once

#include <optional>
#include <string>

#include "model/instant.h"
#include "model/service_usage.h"

namespace tarvenix {
class Settings;
}

namespace tarvenix::MenuBarText {

// At most this much left calls for attention: the tray's icon and a status bar's "critical".
inline constexpr double kCriticalLeft = 10;
// At most this much left is a status bar's "warning".
inline constexpr double kWarningLeft = 25;

// The one figure the label, the tray's attention and a status bar's class go by: the smallest
// left percentage among the rows that have a reset time. Absent when none has one, and for kept
// values too old to pass as current.
std::optional<double> worstLeft(const ServiceUsage& usage, Instant now, const Settings& settings);

// The summary beside the tray icon, from the two records and the settings as they are now.
std::string text(const ServiceUsage& claude, const ServiceUsage& codex, const Settings& settings,
                 Instant now);

}  // namespace tarvenix::MenuBarText
