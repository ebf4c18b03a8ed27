#pragma once

#include <string>
#include <vector>

#include "model/instant.h"
#include "model/percent_mode.h"
#include "model/service_usage.h"

// What the tray item tells beyond its short text: the lines of its tooltip and whether it asks
// for attention.
namespace tarvenix::TrayStatus {

// One shown service as the tray item sees it.
struct Service {
    std::string name;  // "Claude Code"
    const ServiceUsage& usage;
};

// "84 % restante", "16 % usado": the row's percentage as the panel writes it.
std::string percentText(const LimitRow& row, PercentMode mode);

// One line per row ("Claude Code · Sesión de 5 h: 84 % restante · se reinicia en 1h 5m", then
// the pace when the limit would run out before it resets), the error or the loading line of a
// service without rows, and each of its warnings after "Aviso: ". With no service shown, the
// panel's hint.
std::vector<std::string> tooltipLines(const std::vector<Service>& shown, PercentMode mode,
                                      Instant now);

// A limit with at most 10 % left.
bool needsAttention(const std::vector<Service>& shown);

}  // namespace tarvenix::TrayStatus
