#include "settings/app_settings.h"

#include <algorithm>
#include <string>

#include "model/number_text.h"
#include "platform/login_item.h"
#include "platform/settings.h"
#include "settings/settings_keys.h"

namespace tarvenix::AppSettings {

namespace {

// The setters of the user's choices are called from the settings window only.
constexpr Settings::Origin kUser = Settings::Origin::user;

}  // namespace

std::optional<std::string> unreadableWarning(const Settings& settings) {
    const std::optional<SettingsProblem> problem = settings.problem();
    if (!problem) return std::nullopt;
    std::string text = "no pude leer los ajustes de " + settings.path().string();
    if (problem->line) text += " (línea " + NumberText::decimal(*problem->line) + ")";
    return text + ": " + problem->reason + "; uso los valores por omisión.";
}

std::int64_t refreshIntervalMinutes(const Settings& settings) {
    std::int64_t minutes = settings.readInt(SettingsKeys::kRefreshIntervalMinutes).value_or(0);
    if (minutes <= 0) return kDefaultRefreshIntervalMinutes;
    return std::min(minutes, kMaxRefreshIntervalMinutes);
}

bool isShown(const Settings& settings, ServiceId service) {
    return settings.readBool(Services::info(service).showKey).value_or(true);
}

MenuBarStyle menuBarStyle(const Settings& settings) {
    auto raw = settings.readString(SettingsKeys::kMenuBarStyle);
    if (!raw) return MenuBarStyle::iconAndPercents;
    return MenuBarStyles::fromRaw(*raw).value_or(MenuBarStyle::iconAndPercents);
}

PercentMode percentMode(const Settings& settings) {
    auto raw = settings.readString(SettingsKeys::kPercentMode);
    return raw && *raw == PercentModes::rawValue(PercentMode::used) ? PercentMode::used
                                                                    : PercentMode::remaining;
}

bool hasShownWelcome(const Settings& settings) {
    return settings.readBool(SettingsKeys::kHasShownWelcome).value_or(false);
}

std::optional<std::filesystem::path> caBundle(const Settings& settings) {
    auto bundle = settings.readString(SettingsKeys::kCaBundle);
    if (!bundle || bundle->empty()) return std::nullopt;
    return std::filesystem::path(*bundle);
}

bool preferNativeWayland(const Settings& settings) {
    return settings.readBool(SettingsKeys::kPreferNativeWayland).value_or(false);
}

std::filesystem::path folderFromSetting(const std::string& text,
                                        const std::filesystem::path& home) {
    if (text == "~") return home;
    if (text.starts_with("~/")) return home / text.substr(2);
    return text;
}

std::optional<std::filesystem::path> toolFolder(const Settings& settings, ServiceId service,
                                                const std::filesystem::path& home) {
    const auto value = settings.readString(
        service == ServiceId::claude ? SettingsKeys::kClaudeConfigDir : SettingsKeys::kCodexHome);
    if (!value || value->empty()) return std::nullopt;
    return folderFromSetting(*value, home);
}

Instant lastUpdateCheck(const Settings& settings) {
    return settings.readDouble(SettingsKeys::kLastUpdateCheck).value_or(0.0);
}

std::vector<double> notifyThresholds(const Settings& settings) {
    return settings.readNumbers(SettingsKeys::kNotifyThresholds).value_or(kDefaultNotifyThresholds);
}

bool setNotifyThresholds(Settings& settings, const std::vector<double>& thresholds) {
    return settings.write(SettingsKeys::kNotifyThresholds, thresholds, kUser);
}

bool setRefreshIntervalMinutes(Settings& settings, std::int64_t minutes) {
    return settings.write(SettingsKeys::kRefreshIntervalMinutes, minutes, kUser);
}

bool setShown(Settings& settings, ServiceId service, bool shown) {
    return settings.write(Services::info(service).showKey, shown, kUser);
}

bool setMenuBarStyle(Settings& settings, MenuBarStyle style) {
    return settings.write(SettingsKeys::kMenuBarStyle, std::string(MenuBarStyles::rawValue(style)),
                          kUser);
}

bool setPercentMode(Settings& settings, PercentMode mode) {
    return settings.write(SettingsKeys::kPercentMode, std::string(PercentModes::rawValue(mode)),
                          kUser);
}

bool setHasShownWelcome(Settings& settings, bool shown) {
    return settings.write(SettingsKeys::kHasShownWelcome, shown);
}

bool setLastUpdateCheck(Settings& settings, Instant when) {
    return settings.write(SettingsKeys::kLastUpdateCheck, when);
}

bool setLaunchAtLogin(LoginItem& item, bool enable) {
    return enable ? item.enable() : item.disable();
}

}  // namespace tarvenix::AppSettings
