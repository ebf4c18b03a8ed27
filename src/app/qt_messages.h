#pragma once

namespace tarvenix {
class Diagnostics;
}

namespace tarvenix::Entry {

// From here on Qt's own messages are diagnostics lines (debug, or warnings for Qt's critical
// ones), and a platform that cannot start ends the process with exit status 1 and one line on
// standard error instead of an abort. `diagnostics` must outlive every Qt object.
void routeQtMessages(const Diagnostics& diagnostics);

// The line for a desktop program that finds no display to show itself on.
inline constexpr const char* kNoDisplayLine =
    "tarvenix: no encuentro ninguna pantalla gráfica (DISPLAY ni WAYLAND_DISPLAY); sin ella usa "
    "--check, --json, --waybar o --status";

}  // namespace tarvenix::Entry
