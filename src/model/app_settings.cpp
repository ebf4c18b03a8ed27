#include "model/app_settings.h"

#include <algorithm>
#include <string>

#include "model/settings_keys.h"
#include "platform/login_item.h"
#include "platform/settings.h"

namespace tarvenix::AppSettings {

namespace keys = settings_keys;

std::int64_t refreshIntervalMinutes(const Settings& settings) {
    std::int64_t minutes = settings.readInt(keys::kRefreshIntervalMinutes).value_or(0);
    if (minutes <= 0) return kDefaultRefreshIntervalMinutes;
    return std::min(minutes, kMaxRefreshIntervalMinutes);
}

bool showClaude(const Settings& settings) {
    return settings.readBool(keys::kShowClaude).value_or(true);
}

bool showCodex(const Settings& settings) {
    return settings.readBool(keys::kShowCodex).value_or(true);
}

MenuBarStyle menuBarStyle(const Settings& settings) {
    auto raw = settings.readString(keys::kMenuBarStyle);
    if (!raw) return MenuBarStyle::iconAndPercents;
    return menu_bar_style::fromRaw(*raw).value_or(MenuBarStyle::iconAndPercents);
}

PercentMode percentMode(const Settings& settings) {
    auto raw = settings.readString(keys::kPercentMode);
    return raw && *raw == percent_mode::rawValue(PercentMode::used) ? PercentMode::used
                                                                    : PercentMode::remaining;
}

bool hasShownWelcome(const Settings& settings) {
    return settings.readBool(keys::kHasShownWelcome).value_or(false);
}

Instant lastUpdateCheck(const Settings& settings) {
    return settings.readDouble(keys::kLastUpdateCheck).value_or(0.0);
}

std::vector<double> notifyThresholds(const Settings& settings) {
    return settings.readNumbers(keys::kNotifyThresholds).value_or(kDefaultNotifyThresholds);
}

bool setNotifyThresholds(Settings& settings, const std::vector<double>& thresholds) {
    return settings.write(keys::kNotifyThresholds, thresholds);
}

bool setRefreshIntervalMinutes(Settings& settings, std::int64_t minutes) {
    return settings.write(keys::kRefreshIntervalMinutes, minutes);
}

bool setShowClaude(Settings& settings, bool shown) {
    return settings.write(keys::kShowClaude, shown);
}

bool setShowCodex(Settings& settings, bool shown) {
    return settings.write(keys::kShowCodex, shown);
}

bool setMenuBarStyle(Settings& settings, MenuBarStyle style) {
    return settings.write(keys::kMenuBarStyle, std::string(menu_bar_style::rawValue(style)));
}

bool setPercentMode(Settings& settings, PercentMode mode) {
    return settings.write(keys::kPercentMode, std::string(percent_mode::rawValue(mode)));
}

bool setHasShownWelcome(Settings& settings, bool shown) {
    return settings.write(keys::kHasShownWelcome, shown);
}

bool setLastUpdateCheck(Settings& settings, Instant when) {
    return settings.write(keys::kLastUpdateCheck, when);
}

bool setLaunchAtLogin(LoginItem& item, bool enable) {
    return enable ? item.enable() : item.disable();
}

}  // namespace tarvenix::AppSettings
