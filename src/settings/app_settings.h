#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/instant.h"
#include "model/menu_bar_style.h"
#include "model/percent_mode.h"
#include "model/services.h"

namespace tarvenix {
class LoginItem;
class Settings;
}  // namespace tarvenix

// The user's choices, read from the settings file at each use with the default supplied here.
// Nothing writes defaults: a fresh installation has no file until a setter runs.
namespace tarvenix::AppSettings {

inline constexpr std::int64_t kDefaultRefreshIntervalMinutes = 5;
// A year. Larger stored values behave as this, so the interval in seconds always fits.
inline constexpr std::int64_t kMaxRefreshIntervalMinutes = 525'600;
inline const std::vector<double> kDefaultNotifyThresholds = {80, 95};

// The interval the store uses: a stored value of 0 or less (or none) means 5.
std::int64_t refreshIntervalMinutes(const Settings& settings);
// Whether the service's accounts are shown and fetched: true unless its show key (the table
// of services) is stored as the boolean false.
bool isShown(const Settings& settings, ServiceId service);
MenuBarStyle menuBarStyle(const Settings& settings);  // unknown text: iconAndPercents
PercentMode percentMode(const Settings& settings);    // used only for the exact text "used"
bool hasShownWelcome(const Settings& settings);
// The certificate authorities the HTTPS client trusts instead of the system's; absent or empty
// text: the system's.
std::optional<std::filesystem::path> caBundle(const Settings& settings);
// Whether the tray program runs as a native Wayland client where it has the choice; false unless
// stored as the boolean true.
bool preferNativeWayland(const Settings& settings);
// A folder as the settings write it: "~" is the home folder, and a leading "~/" starts there.
std::filesystem::path folderFromSetting(const std::string& text, const std::filesystem::path& home);
// The service's tool folder the settings name (claudeConfigDir, codexHome); absent when unset or
// empty.
std::optional<std::filesystem::path> toolFolder(const Settings& settings, ServiceId service,
                                                const std::filesystem::path& home);
Instant lastUpdateCheck(const Settings& settings);  // 0 when never written
// Used percentages that call for a notification; [80, 95] unless an array is stored, and an
// empty array turns them off.
std::vector<double> notifyThresholds(const Settings& settings);

// "no pude leer los ajustes de <file> (línea <n>): <reason>; uso los valores por omisión." while
// the file does not read as settings (shown after "Aviso: "); nothing once it does.
std::optional<std::string> unreadableWarning(const Settings& settings);

// Each setter writes its key at once and reports whether the file was written. The user's
// choices (interval, shown services, style, percent mode, thresholds) replace a file that does
// not read as settings, keeping it as settings.json.bad; what the program remembers does not.
bool setRefreshIntervalMinutes(Settings& settings, std::int64_t minutes);
bool setShown(Settings& settings, ServiceId service, bool shown);
bool setMenuBarStyle(Settings& settings, MenuBarStyle style);
bool setPercentMode(Settings& settings, PercentMode mode);
bool setHasShownWelcome(Settings& settings, bool shown);
bool setLastUpdateCheck(Settings& settings, Instant when);
bool setNotifyThresholds(Settings& settings, const std::vector<double>& thresholds);

// Registers or removes the login item; false when that failed, and then nothing has changed.
bool setLaunchAtLogin(LoginItem& item, bool enable);

}  // namespace tarvenix::AppSettings
