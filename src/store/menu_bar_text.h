#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/account_usage.h"
#include "model/instant.h"
#include "model/menu_bar_style.h"
#include "model/percent_mode.h"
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

// One shown service's figure for the label: the worst left of its accounts, if any is known.
struct Figure {
    ServiceId service;
    std::optional<double> left;
};

// The label's one shape, for the tray and `--status` alike: per service its letter and figure
// ("C 63% · X –"), or the smallest figure alone, or nothing, as the style says.
std::string shape(const std::vector<Figure>& figures, MenuBarStyle style, PercentMode mode);

// The summary beside the tray icon: per shown service the worst left of its accounts.
std::string text(const std::vector<AccountUsage>& accounts, const Settings& settings, Instant now);

// The widest summary the settings can make (every shown service at 100 %), which the tray sizes
// its label by.
std::string widest(const Settings& settings);

}  // namespace tarvenix::MenuBarText
