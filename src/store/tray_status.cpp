#include "store/tray_status.h"

#include "model/format_util.h"
#include "model/number_text.h"
#include "notify/limit_pace.h"
#include "settings/app_settings.h"
#include "store/menu_bar_text.h"

namespace tarvenix::TrayStatus {

namespace {}  // namespace

std::string percentText(const LimitRow& row, PercentMode mode) {
    return NumberText::decimal(PercentModes::valueFromLeftPercent(mode, leftPercent(row))) + " % " +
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
        // The order of the panel's card: the error, then the rows it did not wipe, with their age.
        if (usage.error) lines.push_back(service.name + ": " + *usage.error);
        if (!usage.error && usage.rows.empty()) {
            lines.push_back(service.name + ": " + std::string(emptyCardText(usage)));
        } else if (!usage.error || usage.stale) {
            for (const LimitRow& row : usage.rows) {
                std::string line = service.name + " · " + row.title + ": " + percentText(row, mode);
                if (row.resetsAt)
                    line += " · se reinicia en " + FormatUtil::countdown(*row.resetsAt, now);
                if (row.detail) line += " · " + *row.detail;
                if (auto pace = LimitPace::text(row, now, mode)) line += " · " + *pace;
                lines.push_back(std::move(line));
            }
            if (usage.stale && usage.updatedAt && !usage.rows.empty())
                lines.push_back(service.name + " · Actualizado " +
                                FormatUtil::ago(*usage.updatedAt, now));
        }
        for (const std::string& warning : usage.warnings)
            lines.push_back(service.name + " · Aviso: " + warning);
    }
    return lines;
}

std::vector<Service> shownAccounts(const std::vector<AccountUsage>& accounts,
                                   const Settings& settings) {
    std::vector<Service> shown;
    for (const AccountUsage& entry : accounts) {
        if (AppSettings::isShown(settings, entry.account.service))
            shown.push_back({accountTitle(entry.account), entry.usage});
    }
    return shown;
}

std::string_view emptyCardText(const ServiceUsage& usage) {
    return usage.updatedAt ? kNoLimits : kLoading;
}

bool needsAttention(const std::vector<Service>& shown, const Settings& settings, Instant now) {
    for (const Service& service : shown) {
        const auto worst = MenuBarText::worstLeft(service.usage, now, settings);
        if (worst && *worst <= MenuBarText::kCriticalLeft) return true;
    }
    return false;
}

}  // namespace tarvenix::TrayStatus
