#include "settings/history_settings.h"

#include "platform/settings.h"
#include "settings/settings_keys.h"

namespace tarvenix::HistorySettings {

std::int64_t days(const Settings& settings) {
    const auto stored = settings.readInt(SettingsKeys::kHistoryDays);
    return stored && *stored >= 0 ? *stored : kDefaultDays;
}

bool shownInPanel(const Settings& settings) {
    return settings.readBool(SettingsKeys::kShowHistory).value_or(true);
}

}  // namespace tarvenix::HistorySettings
