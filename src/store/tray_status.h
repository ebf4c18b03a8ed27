#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/instant.h"
#include "model/percent_mode.h"
#include "model/service_usage.h"

namespace tarvenix {
class Settings;
}

// What the tray item tells beyond its short text: the lines of its tooltip and whether it asks
// for attention.
namespace tarvenix::TrayStatus {

inline constexpr std::string_view kLoading = "Cargando\u2026";
inline constexpr std::string_view kNoLimits = "Sin límites que mostrar.";

// One shown service as the tray item sees it.
struct Service {
    std::string name;  // "Claude Code"
    const ServiceUsage& usage;
};

// "84 % restante", "16 % usado": the row's percentage as the panel writes it.
std::string percentText(const LimitRow& row, PercentMode mode);

// Per service its error, then one line per row it shows ("Claude Code · Sesión de 5 h: 84 %
// restante · se reinicia en 1h 5m", then the pace when the limit would run out before it resets)
// and the age of rows kept through the error, or the line of a card without rows; then each of
// its warnings after "Aviso: ". With no service shown, the panel's hint.
std::vector<std::string> tooltipLines(const std::vector<Service>& shown, PercentMode mode,
                                      Instant now);

// What a card without an error and without rows says: loading until an answer came, then that
// the answer held no limits.
std::string_view emptyCardText(const ServiceUsage& usage);

// A shown service whose figure for the label has at most MenuBarText::kCriticalLeft left.
bool needsAttention(const std::vector<Service>& shown, const Settings& settings, Instant now);

}  // namespace tarvenix::TrayStatus
