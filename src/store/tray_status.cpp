#include "store/tray_status.h"

#include <charconv>

#include "model/format_util.h"
#include "notify/limit_pace.h"

namespace tarvenix::TrayStatus {

namespace {

constexpr double kAttentionLeft = 10;

std::string decimal(long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string percentText(const LimitRow& row, PercentMode mode) {
    return decimal(PercentModes::valueFromLeftPercent(mode, leftPercent(row))) + " % " +
           (mode == PercentMode::used ? "usado" : "restante");
}

std::vector<std::string> tooltipLines(const std::vector<Service>& shown, PercentMode mode,
                                      Instant now) {
    std::vector<std::string> lines;
    if (shown.empty()) {
        lines.emplace_back("Ambos servicios están ocultos. Actívalos en Ajustes.");
        return lines;
    }
    for (const Service& service : shown) {
        const ServiceUsage& usage = service.usage;
        // The order of the panel's card: an error hides the rows.
        if (usage.error) {
            lines.push_back(service.name + ": " + *usage.error);
        } else if (usage.rows.empty()) {
            lines.push_back(service.name + ": Cargando\u2026");
        } else {
            for (const LimitRow& row : usage.rows) {
                std::string line = service.name + " · " + row.title + ": " + percentText(row, mode);
                if (row.resetsAt)
                    line += " · se reinicia en " + FormatUtil::countdown(*row.resetsAt, now);
                if (auto pace = LimitPace::text(row, now)) line += " · " + *pace;
                lines.push_back(std::move(line));
            }
        }
        for (const std::string& warning : usage.warnings) lines.push_back("Aviso: " + warning);
    }
    return lines;
}

bool needsAttention(const std::vector<Service>& shown) {
    for (const Service& service : shown) {
        if (service.usage.error) continue;
        for (const LimitRow& row : service.usage.rows)
            if (leftPercent(row) <= kAttentionLeft) return true;
    }
    return false;
}

}  // namespace tarvenix::TrayStatus
