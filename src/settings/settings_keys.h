#pragma once

#include <string_view>

#include "model/services.h"

// Every key of the settings file, in one table.
namespace tarvenix::SettingsKeys {

// The user's choices.
inline constexpr std::string_view kRefreshIntervalMinutes = "refreshIntervalMinutes";
inline constexpr std::string_view kShowClaude = Services::kClaude.showKey;
inline constexpr std::string_view kShowCodex = Services::kCodex.showKey;
inline constexpr std::string_view kMenuBarStyle = "menuBarStyle";
inline constexpr std::string_view kPercentMode = "percentMode";
inline constexpr std::string_view kNotifyThresholds = "notifyThresholds";
// Native Wayland even when XWayland would let the panel open where the user clicked.
inline constexpr std::string_view kPreferNativeWayland = "preferNativeWayland";
// Days of usage history kept; 0 keeps none. And whether the panel draws it.
inline constexpr std::string_view kHistoryDays = "historyDays";
inline constexpr std::string_view kShowHistory = "showHistory";

// What the program remembers.
inline constexpr std::string_view kHasShownWelcome = "hasShownWelcome";
inline constexpr std::string_view kLastUpdateCheck = "lastUpdateCheck";

// The folders of the two command-line tools, when they are not where the tools' variables say.
inline constexpr std::string_view kCodexHome = "codexHome";
inline constexpr std::string_view kClaudeConfigDir = "claudeConfigDir";
// More accounts of either tool, each in a folder of its own: a list of
// {"service": "claude"|"codex", "folder": "~/.claude-work", "name": "Trabajo"}.
inline constexpr std::string_view kAccounts = "accounts";

// Each remote host: "host" or "host:port".
inline constexpr std::string_view kCodexTokenHost = "codexTokenHost";
inline constexpr std::string_view kCodexUsageHost = "codexUsageHost";
inline constexpr std::string_view kClaudeTokenHost = "claudeTokenHost";
inline constexpr std::string_view kClaudeUsageHost = "claudeUsageHost";
inline constexpr std::string_view kUpdateFeedHost = "updateFeedHost";
// A file of certificates trusted instead of the system's.
inline constexpr std::string_view kCaBundle = "caBundle";

}  // namespace tarvenix::SettingsKeys
