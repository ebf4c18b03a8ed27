#pragma once

#include <cstdint>

namespace tarvenix {
class Settings;
}

// The choices about the usage history, read at each use.
namespace tarvenix::HistorySettings {

inline constexpr std::int64_t kDefaultDays = 90;

// Days of samples kept: 90 unless an integer of 0 or more is stored; 0 keeps no history at all.
std::int64_t days(const Settings& settings);
// Whether the panel draws each limit's history; true unless stored as the boolean false.
bool shownInPanel(const Settings& settings);

}  // namespace tarvenix::HistorySettings
