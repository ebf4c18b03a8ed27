#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarvenix {

enum class PercentMode { remaining, used };

namespace PercentModes {
inline constexpr std::array<PercentMode, 2> kAll = {PercentMode::remaining, PercentMode::used};
std::string_view rawValue(PercentMode mode);
std::optional<PercentMode> fromRaw(std::string_view raw);
std::string_view label(PercentMode mode);  // as the settings window shows it
// The shown whole number for a left percentage: rounded half away from zero.
long long valueFromLeftPercent(PercentMode mode, double leftPercent);
}  // namespace PercentModes

}  // namespace tarvenix
