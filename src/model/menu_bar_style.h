#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarvenix {

enum class MenuBarStyle { iconAndPercents, iconOnly, iconAndWorst };

namespace MenuBarStyles {
inline constexpr std::array<MenuBarStyle, 3> kAll = {
    MenuBarStyle::iconAndPercents, MenuBarStyle::iconOnly, MenuBarStyle::iconAndWorst};
std::string_view rawValue(MenuBarStyle style);
std::optional<MenuBarStyle> fromRaw(std::string_view raw);
std::string_view label(MenuBarStyle style);  // as the settings window shows it
}  // namespace MenuBarStyles

}  // namespace tarvenix
