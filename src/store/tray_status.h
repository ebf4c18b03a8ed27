#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/account_usage.h"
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

// One shown account as the tray item sees it.
struct Service {
    std::string name;  // "Claude Code", "Claude Code · Trabajo"
    const ServiceUsage& usage;
};

// The accounts of the services the settings show, in their order, each named by its title.
std::vector<Service> shownAccounts(const std::vector<AccountUsage>& accounts,
                                   const Settings& settings);

// "84 % restante", "16 % usado": the row's percentage as the panel writes it.
std::string percentText(const LimitRow& row, PercentMode mode);

// The tooltip of the tray item and of `--waybar`: per account its error ("Codex: No pude …"),
// then one line per row it shows ("Claude Code · Sesión de 5 h: 84 % restante · se reinicia en
// 1h 5m", then the row's detail and the pace when the limit would run out before it resets) and
// the age of rows kept through the error, or the line of a card without rows; then each of its
// warnings ("Claude Code · Aviso: …"). With no service shown, the panel's hint.
std::vector<std::string> tooltipLines(const std::vector<Service>& shown, PercentMode mode,
                                      Instant now);

// What a card without an error and without rows says: loading until an answer came, then that
// the answer held no limits.
std::string_view emptyCardText(const ServiceUsage& usage);

// A shown service whose figure for the label has at most MenuBarText::kCriticalLeft left.
bool needsAttention(const std::vector<Service>& shown, const Settings& settings, Instant now);

}  // namespace tarvenix::TrayStatus
