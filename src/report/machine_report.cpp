#include "report/machine_report.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/format_util.h"
#include "model/number_text.h"
#include "model/printable_text.h"
#include "notify/limit_pace.h"
#include "settings/app_settings.h"
#include "store/menu_bar_text.h"
#include "store/tray_status.h"

namespace tarvenix::Entry {

namespace {

using Document = nlohmann::ordered_json;

// The records of the services the settings show.
std::vector<const AccountUsage*> shown(const UsageRecords& records, const Settings& settings) {
    std::vector<const AccountUsage*> accounts;
    for (const AccountUsage& entry : records.accounts)
        if (AppSettings::isShown(settings, entry.account.service)) accounts.push_back(&entry);
    return accounts;
}

// What every output below is made from: the vendors' texts with their control characters gone.
UsageRecords printable(const UsageRecords& records) {
    UsageRecords clean{{}, records.fromTray};
    for (const AccountUsage& entry : records.accounts)
        clean.accounts.push_back({entry.account, PrintableText::clean(entry.usage)});
    return clean;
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

}  // namespace

UsageRecords UsageRecords::ofFirstAccounts(ServiceUsage claude, ServiceUsage codex, bool fromTray) {
    return {{{Account{ServiceId::claude, {}, {}}, std::move(claude)},
             {Account{ServiceId::codex, {}, {}}, std::move(codex)}},
            fromTray};
}

std::string jsonReport(const UsageRecords& shown, Instant now) {
    const UsageRecords records = printable(shown);
    Document list = Document::array();
    for (const AccountUsage& entry : records.accounts) {
        const ServiceInfo& service = Services::info(entry.account.service);
        const ServiceUsage& usage = entry.usage;
        Document rows = Document::array();
        for (const LimitRow& row : usage.rows) rows.push_back(rowDocument(row, now));
        list.push_back(
            {{"id", service.key},
             {"name", service.name},
             {"account",
              {{"name", entry.account.isFirst() ? Document() : Document(entry.account.name)},
               {"folder", entry.account.folder.string()}}},
             {"planBadge", optionalText(usage.planBadge)},
             {"error", optionalText(usage.error)},
             {"warnings", usage.warnings},
             {"updatedAt", instantText(usage.updatedAt)},
             {"stale", usage.stale},
             {"rows", std::move(rows)}});
    }
    const Document document = {{"schemaVersion", kJsonSchemaVersion},
                               {"source", records.fromTray ? "tray" : "fetch"},
                               {"generatedAt", FormatUtil::iso8601Fractional(now)},
                               {"services", std::move(list)}};
    return dump(document, 2) + "\n";
}

int jsonExitStatus(const UsageRecords& records, const Settings& settings) {
    for (const AccountUsage* entry : shown(records, settings))
        if (entry->usage.error) return 1;
    return 0;
}

std::string tooltipText(const UsageRecords& shown, const Settings& settings, Instant now) {
    const UsageRecords records = printable(shown);
    const std::vector<std::string> lines =
        TrayStatus::tooltipLines(TrayStatus::shownAccounts(records.accounts, settings),
                                 AppSettings::percentMode(settings), now);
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
    for (const AccountUsage* entry : shown(records, settings)) {
        if (auto left = MenuBarText::worstLeft(entry->usage, now, settings))
            worst = worst ? std::min(*worst, *left) : *left;
    }
    return worst;
}

std::string statusClass(const UsageRecords& records, const Settings& settings, Instant now) {
    const std::optional<double> worst = worstShownLeft(records, settings, now);
    if (worst && *worst <= MenuBarText::kCriticalLeft) return "critical";
    bool anyError = false;
    bool anyWarning = false;
    for (const AccountUsage* entry : shown(records, settings)) {
        anyError = anyError || entry->usage.error.has_value();
        anyWarning = anyWarning || !entry->usage.warnings.empty();
    }
    if ((worst && *worst <= MenuBarText::kWarningLeft) || anyWarning) return "warning";
    return anyError ? "error" : "normal";
}

std::string waybarLine(const UsageRecords& records, const Settings& settings, Instant now) {
    const std::optional<double> worst = worstShownLeft(records, settings, now);
    const std::string className = statusClass(records, settings, now);
    bool anyStale = false;
    for (const AccountUsage* entry : shown(records, settings))
        anyStale = anyStale || entry->usage.stale;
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
    std::string line = PrintableText::clean(MenuBarText::text(records.accounts, settings, now));
    // A renewed session that could not be saved: the one-line bars have no tooltip to tell it.
    for (const AccountUsage* entry : shown(records, settings)) {
        if (!entry->usage.warnings.empty()) return line + " ⚠";
    }
    return line;
}

std::string warningLines(const UsageRecords& shown) {
    const UsageRecords records = printable(shown);
    std::string lines;
    for (const AccountUsage& entry : records.accounts) {
        // A first account's warnings read as they always did; another's say whose they are.
        const std::string whose =
            entry.account.isFirst() ? std::string() : accountTitle(entry.account) + ": ";
        for (const std::string& warning : entry.usage.warnings)
            lines.append("Aviso: ").append(whose).append(warning).append("\n");
    }
    return lines;
}

}  // namespace tarvenix::Entry
