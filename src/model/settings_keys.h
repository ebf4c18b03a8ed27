#pragma once

#include <string_view>

namespace tarvenix::settings_keys {

inline constexpr std::string_view kRefreshIntervalMinutes = "refreshIntervalMinutes";
inline constexpr std::string_view kShowClaude = "showClaude";
inline constexpr std::string_view kShowCodex = "showCodex";
inline constexpr std::string_view kMenuBarStyle = "menuBarStyle";
inline constexpr std::string_view kPercentMode = "percentMode";
inline constexpr std::string_view kHasShownWelcome = "hasShownWelcome";
inline constexpr std::string_view kLastUpdateCheck = "lastUpdateCheck";
inline constexpr std::string_view kNotifyThresholds = "notifyThresholds";
// The folders of the two command-line tools, when they are not where the tools' variables say.
inline constexpr std::string_view kCodexHome = "codexHome";
inline constexpr std::string_view kClaudeConfigDir = "claudeConfigDir";

}  // namespace tarvenix::settings_keys
