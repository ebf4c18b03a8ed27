#include "claude/claude_rows.h"

#include <cmath>
#include <optional>
#include <string>

#include "model/format_util.h"
#include "model/number_text.h"
#include "model/services.h"

namespace tarvenix::ClaudeProvider {

namespace {

constexpr const char* kSessionTitle = "Sesión de 5 h";
constexpr const char* kWeeklyAllTitle = "Semanal · Todos los modelos";
constexpr const char* kWeeklyPrefix = "Semanal · ";
constexpr double kSessionSeconds = 5 * 3600;
constexpr double kWeekSeconds = 7 * 24 * 3600;

std::optional<Instant> resetOf(const Json::Json& object) {
    return FormatUtil::parseISODate(Json::stringMember(object, "resets_at"));
}

bool isArrayOfObjects(const Json::Json* value) {
    if (!value || !value->is_array()) return false;
    for (const auto& element : *value) {
        if (!element.is_object()) return false;
    }
    return true;
}

std::string limitTitle(const std::string& kind, const Json::Json& limit) {
    if (kind == "session") return kSessionTitle;
    if (kind == "weekly_all") return kWeeklyAllTitle;
    if (kind == "weekly_scoped") {
        std::optional<std::string> name;
        if (const Json::Json* scope = Json::objectMember(limit, "scope")) {
            if (const Json::Json* model = Json::objectMember(*scope, "model")) {
                name = Json::stringMember(*model, "display_name");
            }
        }
        return kWeeklyPrefix + name.value_or("Modelo");
    }
    return kind;
}

std::optional<double> windowOf(const std::string& kind) {
    if (kind == "session") return kSessionSeconds;
    if (kind == "weekly_all" || kind == "weekly_scoped") return kWeekSeconds;
    return std::nullopt;
}

LimitRow limitRow(const Json::Json& limit) {
    std::string kind = Json::stringMember(limit, "kind").value_or("");
    std::string title = limitTitle(kind, limit);
    std::string id = std::string(Services::kClaude.key) + "-" + kind + "-" + title;
    return LimitRow{.id = std::move(id),
                    .title = std::move(title),
                    .usedPercent = Json::numberMember(limit, "percent").value_or(0.0),
                    .resetsAt = resetOf(limit),
                    .windowSeconds = windowOf(kind)};
}

LimitRow windowRow(const char* id, const char* title, double seconds, const Json::Json& window) {
    return LimitRow{.id = id,
                    .title = title,
                    .usedPercent = Json::numberMember(window, "utilization").value_or(0.0),
                    .resetsAt = resetOf(window),
                    .windowSeconds = seconds};
}

std::optional<LimitRow> extraUsageRow(const Json::Json& answer) {
    const Json::Json* spend = Json::objectMember(answer, "spend");
    if (!spend || Json::boolMember(*spend, "enabled") != true) return std::nullopt;
    const Json::Json* used = Json::objectMember(*spend, "used");
    const Json::Json* limit = Json::objectMember(*spend, "limit");
    if (!used || !limit) return std::nullopt;
    std::optional<double> usedAmount = Json::numberMember(*used, "amount_minor");
    std::optional<double> limitAmount = Json::numberMember(*limit, "amount_minor");
    if (!usedAmount || !limitAmount || !(*limitAmount > 0)) return std::nullopt;

    const double scale = std::pow(10.0, Json::numberMember(*used, "exponent").value_or(2.0));
    const double percent =
        Json::numberMember(*spend, "percent").value_or(*usedAmount / *limitAmount * 100.0);
    std::string detail = "$" + NumberText::fixed(*usedAmount / scale, 2) + " / $" +
                         NumberText::fixed(*limitAmount / scale, 2) + " USD";
    return LimitRow{.id = "claude-extra",
                    .title = "Créditos extra",
                    .usedPercent = percent,
                    .detail = std::move(detail)};
}

}  // namespace

std::vector<LimitRow> parseRows(const Json::Json& answer) {
    std::vector<LimitRow> rows;
    const Json::Json* limits = Json::member(answer, "limits");
    if (isArrayOfObjects(limits)) {
        for (const auto& limit : *limits) rows.push_back(limitRow(limit));
    } else {
        if (const Json::Json* window = Json::objectMember(answer, "five_hour")) {
            rows.push_back(windowRow("claude-5h", kSessionTitle, kSessionSeconds, *window));
        }
        if (const Json::Json* window = Json::objectMember(answer, "seven_day")) {
            rows.push_back(windowRow("claude-7d", kWeeklyAllTitle, kWeekSeconds, *window));
        }
    }
    if (auto extra = extraUsageRow(answer)) rows.push_back(std::move(*extra));
    return rows;
}

}  // namespace tarvenix::ClaudeProvider
