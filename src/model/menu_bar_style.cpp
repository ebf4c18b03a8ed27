#include "model/menu_bar_style.h"

namespace tarvenix::MenuBarStyles {

std::string_view rawValue(MenuBarStyle style) {
    switch (style) {
        case MenuBarStyle::iconOnly:
            return "iconOnly";
        case MenuBarStyle::iconAndWorst:
            return "iconAndWorst";
        case MenuBarStyle::iconAndPercents:
            break;
    }
    return "iconAndPercents";
}

std::optional<MenuBarStyle> fromRaw(std::string_view raw) {
    for (MenuBarStyle style : kAll) {
        if (rawValue(style) == raw) return style;
    }
    return std::nullopt;
}

std::string_view label(MenuBarStyle style) {
    switch (style) {
        case MenuBarStyle::iconOnly:
            return "Solo icono";
        case MenuBarStyle::iconAndWorst:
            return "Icono y el % más bajo";
        case MenuBarStyle::iconAndPercents:
            break;
    }
    return "Icono y porcentajes";
}

}  // namespace tarvenix::MenuBarStyles
