#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::Entry {

struct QtPlatformChoice {
    // Handed to Qt as `-platform` (a list tried in order); empty leaves the choice to Qt.
    std::string platform;
    // Why, in one line, for a verbose run.
    std::string reason;
};

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The platform plugin for the tray program. A native Wayland client cannot place its own
// windows, so its panel opens wherever the compositor likes; through XWayland it opens where the
// user clicked. `xDisplayAnswers` is asked only in a Wayland session with DISPLAY set, so an X11
// session never pays for a second connection.
QtPlatformChoice chooseQtPlatform(const EnvironmentLookup& environment, bool preferNativeWayland,
                                  const std::function<bool()>& xDisplayAnswers);

}  // namespace tarvenix::Entry
