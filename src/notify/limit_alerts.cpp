#include "notify/limit_alerts.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "model/format_util.h"
#include "model/number_text.h"
#include "model/percent_mode.h"
#include "notify/limit_pace.h"

namespace tarvenix::LimitAlerts {

namespace {

// The window the mark belongs to is over once the service shows a later one, or none at all
// after the old reset time has passed.
bool windowEnded(const Mark& mark, const LimitRow& row, Instant now) {
    if (!mark.resetsAt) return false;
    if (!row.resetsAt) return now >= *mark.resetsAt;
    if (*row.resetsAt > *mark.resetsAt + kSameWindowSeconds) return true;
    return now >= *mark.resetsAt && *row.resetsAt > *mark.resetsAt;
}

// A row's key in the state and its notification's id: the row's id, which carries its service's
// prefix, for a service's first account; the account's prefix and the row's id for another.
std::string keyOf(const Service& service, const LimitRow& row) {
    if (row.id.starts_with(service.idPrefix)) return row.id;
    return std::string(service.idPrefix) + row.id;
}

std::string summaryOf(const Service& service, const LimitRow& row) {
    return std::string(service.name) + " · " + row.title;
}

Alert thresholdAlert(const Service& service, const LimitRow& row, Instant now, bool highest) {
    const long long used = PercentModes::valueFromLeftPercent(PercentMode::used, leftPercent(row));
    std::string body = NumberText::decimal(used) + " % usado";
    if (row.resetsAt) body += " · se reinicia en " + FormatUtil::countdown(*row.resetsAt, now);
    if (auto pace = LimitPace::text(row, now, PercentMode::used)) body += " · " + *pace;
    return Alert{Alert::Kind::threshold, keyOf(service, row), summaryOf(service, row),
                 std::move(body), highest};
}

Alert resetAlert(const Service& service, const LimitRow& row) {
    return Alert{Alert::Kind::reset, keyOf(service, row), summaryOf(service, row),
                 "Se ha reiniciado: vuelve a estar disponible", false};
}

}  // namespace

std::vector<double> usableThresholds(const std::vector<double>& thresholds) {
    std::vector<double> usable;
    for (double t : thresholds)
        if (std::isfinite(t) && t > 0 && t <= 100) usable.push_back(t);
    std::sort(usable.begin(), usable.end());
    usable.erase(std::unique(usable.begin(), usable.end()), usable.end());
    return usable;
}

std::vector<Alert> evaluate(State& state, const Service& service,
                            const std::vector<double>& thresholds, Instant now) {
    std::vector<Alert> alerts;
    const std::vector<double> usable = usableThresholds(thresholds);
    // Kept values are no news: what they could tell was told when they came.
    if (usable.empty() || service.usage.rows.empty() || service.usage.stale) return alerts;
    const double highest = usable.back();

    std::set<std::string> seen;
    for (const LimitRow& row : service.usage.rows) {
        const std::string key = keyOf(service, row);
        seen.insert(key);
        auto [entry, fresh] = state.try_emplace(key, Mark{row.resetsAt, 0});
        Mark& mark = entry->second;
        if (!fresh && windowEnded(mark, row, now)) {
            if (mark.told >= highest) alerts.push_back(resetAlert(service, row));
            mark = Mark{row.resetsAt, 0};
        } else if (!mark.resetsAt) {
            // A window that had not started yet learns when it ends.
            mark.resetsAt = row.resetsAt;
        }
        double reached = 0;
        for (double t : usable)
            if (row.usedPercent >= t) reached = t;
        if (reached > mark.told) {
            alerts.push_back(thresholdAlert(service, row, now, reached >= highest));
            mark.told = reached;
        }
    }
    for (auto it = state.begin(); it != state.end();) {
        if (it->first.starts_with(service.idPrefix) && !seen.contains(it->first))
            it = state.erase(it);
        else
            ++it;
    }
    return alerts;
}

std::string idPrefix(const Account& account) {
    const std::string key(Services::info(account.service).key);
    if (account.isFirst()) return key + "-";
    std::filesystem::path folder = account.folder.lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    return key + ":" + folder.string() + "\n";
}

}  // namespace tarvenix::LimitAlerts
