#include "app/qt_platform_choice.h"

namespace tarvenix::Entry {

namespace {

// Each plugin is followed by the other: the xcb plugin may lack a library it loads, and the
// Wayland plugin is a package of its own that may not be installed.
constexpr std::string_view kXcb = "xcb;wayland";
constexpr std::string_view kNative = "wayland;xcb";

constexpr std::string_view kNativeResult =
    ": Wayland nativo, el panel se abre en la esquina superior derecha";

std::string valueOf(const EnvironmentLookup& environment, std::string_view name) {
    return environment(name).value_or(std::string());
}

}  // namespace

QtPlatformChoice chooseQtPlatform(const EnvironmentLookup& environment, bool preferNativeWayland,
                                  const std::function<bool()>& xDisplayAnswers) {
    if (const std::string chosen = valueOf(environment, "QT_QPA_PLATFORM"); !chosen.empty()) {
        return {"", "QT_QPA_PLATFORM=" + chosen + " viene del entorno: lo respeto"};
    }
    const bool wayland = !valueOf(environment, "WAYLAND_DISPLAY").empty() ||
                         valueOf(environment, "XDG_SESSION_TYPE") == "wayland";
    if (!wayland) return {"", "sesión sin Wayland: la plataforma que elija Qt"};
    if (preferNativeWayland) {
        return {std::string(kNative),
                "sesión Wayland con preferNativeWayland" + std::string(kNativeResult)};
    }
    const std::string display = valueOf(environment, "DISPLAY");
    if (display.empty()) {
        return {std::string(kNative),
                "sesión Wayland sin XWayland (DISPLAY vacío)" + std::string(kNativeResult)};
    }
    if (!xDisplayAnswers()) {
        return {std::string(kNative), "sesión Wayland; XWayland en " + display + " no responde" +
                                          std::string(kNativeResult)};
    }
    return {std::string(kXcb), "sesión Wayland con XWayland en " + display +
                                   ": xcb, para abrir el panel donde se hace clic"};
}

}  // namespace tarvenix::Entry
