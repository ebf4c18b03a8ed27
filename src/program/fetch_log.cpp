#include "program/fetch_log.h"

namespace tarvenix::Entry {

std::string fetchOutcomeLine(std::string_view service, const ServiceUsage& usage,
                             std::chrono::milliseconds took) {
    std::string line = std::string(service) + ": ";
    if (usage.error) {
        line += "error «" + *usage.error + "»";
    } else {
        line += std::to_string(usage.rows.size()) + (usage.rows.size() == 1 ? " fila" : " filas");
        if (usage.planBadge) line += ", plan " + *usage.planBadge;
    }
    if (!usage.warnings.empty())
        line += ", " + std::to_string(usage.warnings.size()) +
                (usage.warnings.size() == 1 ? " aviso" : " avisos");
    return line + ", en " + std::to_string(took.count()) + " ms";
}

std::string updateCheckLine(bool feedConfigured, const std::optional<UpdateInfo>& found,
                            Instant stampBefore, Instant stampAfter) {
    if (!feedConfigured) return "actualizaciones: no hay fuente configurada, no se consulta nada";
    if (found) return "actualizaciones: hay una versión nueva, " + found->version;
    if (stampAfter != stampBefore) return "actualizaciones: consultadas, no hay versión nueva";
    return "actualizaciones: no se leyó la fuente (aún no toca o la consulta falló)";
}

}  // namespace tarvenix::Entry
