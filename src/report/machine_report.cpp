#include "report/machine_report.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/format_util.h"
#include "model/printable_text.h"
#include "notify/limit_pace.h"
#include "settings/app_settings.h"
#include "store/menu_bar_text.h"

namespace tarvenix::Entry {

namespace {

using Document = nlohmann::ordered_json;

struct NamedService {
    std::string_view id;
    std::string_view name;
    const ServiceUsage& usage;
    bool shown;
};

std::vector<NamedService> services(const UsageRecords& records, const Settings* settings) {
    return {
        {"claude", "Claude Code", records.claude, !settings || AppSettings::showClaude(*settings)},
        {"codex", "Codex", records.codex, !settings || AppSettings::showCodex(*settings)}};
}

// What every output below is made from: the vendors' texts with their control characters gone.
UsageRecords printable(const UsageRecords& records) {
    return {PrintableText::clean(records.claude), PrintableText::clean(records.codex),
            records.fromTray};
}

// Texts reach us from the vendors; a byte that is not UTF-8 must not stop the output.
std::string dump(const Document& document, int indent) {
    return document.dump(indent, ' ', false, Document::error_handler_t::replace);
}

Document optionalText(const std::optional<std::string>& text) {
    return text ? Document(*text) : Document();
}

Document instantText(const std::optional<Instant>& instant) {
    if (!instant || !std::isfinite(*instant)) return Document();
    return FormatUtil::iso8601Fractional(*instant);
}

Document secondsUntil(const std::optional<Instant>& instant, Instant now) {
    if (!instant || !std::isfinite(*instant)) return Document();
    return static_cast<long long>(std::floor(std::max(0.0, *instant - now)));
}

// {"exhaustsAt": …} or {"leftAtReset": …} at the pace the tooltip and the panel tell, else null.
Document projectionDocument(const LimitRow& row, Instant now) {
    const Projection::Outlook outlook = LimitPace::outlook(row, now);
    if (outlook.exhaustsAt) return {{"exhaustsAt", instantText(outlook.exhaustsAt)}};
    if (outlook.leftAtReset) return {{"leftAtReset", std::round(*outlook.leftAtReset * 10) / 10}};
    return Document();
}

Document rowDocument(const LimitRow& row, Instant now) {
    return {{"id", row.id},
            {"title", row.title},
            {"usedPercent", row.usedPercent},
            {"leftPercent", leftPercent(row)},
            {"resetsAt", instantText(row.resetsAt)},
            {"secondsUntilReset", secondsUntil(row.resetsAt, now)},
            {"detail", optionalText(row.detail)},
            {"projection", projectionDocument(row, now)}};
}

std::string wholeNumber(long long value) { return std::to_string(value); }

std::string rowTooltip(std::string_view name, const LimitRow& row, PercentMode mode, Instant now) {
    std::string line = std::string(name) + " · " + row.title + ": " +
                       wholeNumber(PercentModes::valueFromLeftPercent(mode, leftPercent(row))) +
                       (mode == PercentMode::used ? " % usado" : " % restante");
    if (row.resetsAt) line += " · se reinicia en " + FormatUtil::countdown(*row.resetsAt, now);
    if (row.detail) line += " · " + *row.detail;
    return line;
}

}  // namespace

std::string jsonReport(const UsageRecords& shown, Instant now) {
    const UsageRecords records = printable(shown);
    Document list = Document::array();
    for (const NamedService& service : services(records, nullptr)) {
        Document rows = Document::array();
        for (const LimitRow& row : service.usage.rows) rows.push_back(rowDocument(row, now));
        list.push_back({{"id", service.id},
                        {"name", service.name},
                        {"planBadge", optionalText(service.usage.planBadge)},
                        {"error", optionalText(service.usage.error)},
                        {"warnings", service.usage.warnings},
                        {"updatedAt", instantText(service.usage.updatedAt)},
                        {"stale", service.usage.stale},
                        {"rows", std::move(rows)}});
    }
    const Document document = {{"schemaVersion", kJsonSchemaVersion},
                               {"source", records.fromTray ? "tray" : "fetch"},
                               {"generatedAt", FormatUtil::iso8601Fractional(now)},
                               {"services", std::move(list)}};
    return dump(document, 2) + "\n";
}

int jsonExitStatus(const UsageRecords& records, const Settings& settings) {
    for (const NamedService& service : services(records, &settings))
        if (service.shown && service.usage.error) return 1;
    return 0;
}

std::string tooltipText(const UsageRecords& shown, const Settings& settings, Instant now) {
    const UsageRecords records = printable(shown);
    const PercentMode mode = AppSettings::percentMode(settings);
    std::vector<std::string> lines;
    for (const NamedService& service : services(records, &settings)) {
        if (!service.shown) continue;
        if (service.usage.error)
            lines.push_back(std::string(service.name) + " · " + *service.usage.error);
        for (const LimitRow& row : service.usage.rows)
            lines.push_back(rowTooltip(service.name, row, mode, now));
        if (service.usage.stale && service.usage.updatedAt && !service.usage.rows.empty())
            lines.push_back(std::string(service.name) + " · Actualizado " +
                            FormatUtil::ago(*service.usage.updatedAt, now));
        for (const std::string& warning : service.usage.warnings)
            lines.push_back(std::string(service.name) + " · Aviso: " + warning);
    }
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

std::optional<double> worstShownLeft(const UsageRecords& records, const Settings& settings,
                                     Instant now) {
    std::optional<double> worst;
    for (const NamedService& service : services(records, &settings)) {
        if (!service.shown) continue;
        if (auto left = MenuBarText::worstLeft(service.usage, now, settings))
            worst = worst ? std::min(*worst, *left) : *left;
    }
    return worst;
}

std::string statusClass(const UsageRecords& records, const Settings& settings, Instant now) {
    const std::optional<double> worst = worstShownLeft(records, settings, now);
    if (worst && *worst <= MenuBarText::kCriticalLeft) return "critical";
    bool anyError = false;
    bool anyWarning = false;
    for (const NamedService& service : services(records, &settings)) {
        if (!service.shown) continue;
        anyError = anyError || service.usage.error.has_value();
        anyWarning = anyWarning || !service.usage.warnings.empty();
    }
    if ((worst && *worst <= MenuBarText::kWarningLeft) || anyWarning) return "warning";
    return anyError ? "error" : "normal";
}

std::string waybarLine(const UsageRecords& records, const Settings& settings, Instant now) {
    const std::optional<double> worst = worstShownLeft(records, settings, now);
    const std::string className = statusClass(records, settings, now);
    bool anyStale = false;
    for (const NamedService& service : services(records, &settings))
        anyStale = anyStale || (service.shown && service.usage.stale);
    // waybar reads both as Pango markup.
    Document line = {{"text", PrintableText::escapeMarkup(statusLine(records, settings, now))},
                     {"tooltip", PrintableText::escapeMarkup(tooltipText(records, settings, now))},
                     {"class", className}};
    // A second class rather than another one: a style for the level still applies.
    if (anyStale) line["class"] = Document::array({className, "stale"});
    if (worst) line["percentage"] = std::lround(*worst);
    return dump(line, -1) + "\n";
}

std::string statusLine(const UsageRecords& records, const Settings& settings, Instant now) {
    std::string line =
        PrintableText::clean(MenuBarText::text(records.claude, records.codex, settings, now));
    // A renewed session that could not be saved: the one-line bars have no tooltip to tell it.
    for (const NamedService& service : services(records, &settings)) {
        if (service.shown && !service.usage.warnings.empty()) return line + " ⚠";
    }
    return line;
}

std::string warningLines(const UsageRecords& shown) {
    const UsageRecords records = printable(shown);
    std::string lines;
    for (const ServiceUsage* usage : {&records.claude, &records.codex})
        for (const std::string& warning : usage->warnings) lines += "Aviso: " + warning + "\n";
    return lines;
}

}  // namespace tarvenix::Entry
