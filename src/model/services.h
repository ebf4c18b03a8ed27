#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarvenix {

enum class ServiceId { claude, codex };

// What every output calls a service by.
struct ServiceInfo {
    ServiceId id;
    std::string_view key;      // settings, JSON, history and the command line: "claude"
    std::string_view name;     // what people read: "Claude Code"
    std::string_view letter;   // the tray label's prefix: "C"
    std::string_view emoji;    // the panel card's mark
    std::string_view showKey;  // the setting that hides it: "showClaude"
};

}  // namespace tarvenix

// The one table of the services, in the order every output lists them.
namespace tarvenix::Services {

inline constexpr ServiceInfo kClaude{ServiceId::claude,  "claude",    "Claude Code", "C",
                                     "\U0001F6CB\uFE0F", "showClaude"};
inline constexpr ServiceInfo kCodex{ServiceId::codex, "codex",    "Codex", "X",
                                    "\U0001F300",     "showCodex"};
inline constexpr std::array<ServiceInfo, 2> kAll{kClaude, kCodex};

constexpr const ServiceInfo& info(ServiceId id) {
    return id == ServiceId::claude ? kClaude : kCodex;
}

// The service of a key ("claude", "codex"); nothing for any other text.
constexpr std::optional<ServiceId> fromKey(std::string_view key) {
    for (const ServiceInfo& service : kAll) {
        if (service.key == key) return service.id;
    }
    return std::nullopt;
}

// Whether the key is one of the services' show keys.
constexpr bool isShowKey(std::string_view key) {
    for (const ServiceInfo& service : kAll) {
        if (service.showKey == key) return true;
    }
    return false;
}

}  // namespace tarvenix::Services
