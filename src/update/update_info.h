#pragma once

#include <optional>
#include <string>

namespace tarvenix {

// A newer published version, as the update feed announced it.
struct UpdateInfo {
    std::string version;      // as received
    std::string downloadURL;  // always an absolute https:// address with a host
    std::optional<std::string> releaseNotes;

    bool operator==(const UpdateInfo&) const = default;
};

}  // namespace tarvenix
