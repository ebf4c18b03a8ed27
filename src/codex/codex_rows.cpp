#include "codex/codex_rows.h"

#include <optional>

#include "model/number_text.h"
#include "model/services.h"

namespace tarvenix::CodexProvider {

namespace {

constexpr double kSessionBound = 21600;  // six hours: every window up to it is the 5 h session
constexpr double kWeekBound = 518400;    // six days: from here on the window is the week

std::optional<LimitRow> row(const Json::Json* window, std::string_view key, Instant now) {
    if (!window) return std::nullopt;
    LimitRow result;
    result.id = std::string(Services::kCodex.key) + "-" + std::string(key);
    result.usedPercent = Json::numberMember(*window, "used_percent").value_or(0);
    const auto windowSeconds = Json::numberMember(*window, "limit_window_seconds");
    result.title = windowTitle(windowSeconds.value_or(0), key);
    if (windowSeconds && *windowSeconds > 0) result.windowSeconds = *windowSeconds;
    if (auto at = Json::numberMember(*window, "reset_at")) {
        result.resetsAt = *at;
    } else if (auto after = Json::numberMember(*window, "reset_after_seconds")) {
        result.resetsAt = now + *after;
    }
    return result;
}

}  // namespace

std::string windowTitle(double windowSeconds, std::string_view key) {
    if (windowSeconds > 0 && windowSeconds <= kSessionBound) return "Sesión de 5 h";
    if (windowSeconds >= kWeekBound) return "Semanal";
    if (windowSeconds > kSessionBound) {
        // Bounded by the branches above: the hours lie between 6 and 143.
        return "Ventana de " + NumberText::decimal(static_cast<int>(windowSeconds / 3600)) + " h";
    }
    return key == "primary_window" ? "Ventana principal" : "Ventana secundaria";
}

std::vector<LimitRow> parseRows(const Json::Json& answer, Instant now) {
    std::vector<LimitRow> rows;
    const Json::Json* rateLimit = Json::objectMember(answer, "rate_limit");
    if (!rateLimit) return rows;
    for (std::string_view key : {"primary_window", "secondary_window"}) {
        if (auto r = row(Json::objectMember(*rateLimit, key), key, now)) rows.push_back(*r);
    }
    return rows;
}

}  // namespace tarvenix::CodexProvider
