#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvenix {

// Why the bytes of a settings file are not settings, told so that its owner can mend it.
struct SettingsProblem {
    std::optional<int> line;  // where the reader stopped, counted from 1
    std::string reason;       // in Spanish, lower case: "sobra una coma antes de «}»"
    bool operator==(const SettingsProblem&) const = default;
};

// Nothing when the bytes hold a JSON object, or nothing but white space (no settings at all).
std::optional<SettingsProblem> settingsProblem(std::string_view bytes);

}  // namespace tarvenix
