#include "history/history_recorder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "history/projection.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "settings/history_settings.h"

namespace tarvenix {

namespace {

// How far back a row without a known window is looked for: longer than any window a service has.
constexpr double kLongestLookBack = 8 * 86'400;

// A sample another process committed late can lie a little before the last one read; this much
// before it is read again.
constexpr double kRereadSeconds = 600;

Instant windowLookBack(const LimitRow& row, Instant now) {
    if (row.resetsAt && row.windowSeconds && *row.windowSeconds > 0)
        return *row.resetsAt - *row.windowSeconds - Projection::kSameWindowSeconds;
    return now - kLongestLookBack;
}

std::string_view outcomeText(UsageHistory::Outcome outcome) {
    switch (outcome) {
        case UsageHistory::Outcome::busy:
            return "otro proceso tiene bloqueado el historial; esta muestra se descarta";
        case UsageHistory::Outcome::corrupt:
            return "el historial se dañó al escribir; esta muestra se descarta";
        case UsageHistory::Outcome::failed:
            return "no pude escribir en el historial (¿disco lleno?); esta muestra se descarta";
        case UsageHistory::Outcome::readOnly:
        case UsageHistory::Outcome::recorded:
            break;
    }
    return {};
}

}  // namespace

HistoryRecorder::HistoryRecorder(std::filesystem::path file, const Settings& settings,
                                 const Clock& clock, const Diagnostics& diagnostics,
                                 UsageHistory::Options options)
    : file_(std::move(file)),
      settings_(settings),
      clock_(clock),
      diagnostics_(diagnostics),
      options_(options) {}

HistoryRecorder::~HistoryRecorder() = default;

UsageHistory* HistoryRecorder::history(ServiceUsage& usage) {
    if (!history_) {
        auto opening = UsageHistory::open(file_, clock_.now(), options_);
        if (opening.warning) usage.warnings.push_back(*opening.warning);
        if (!opening.history) diagnostics_.debug("historial: no se puede usar " + file_.string());
        history_ = std::move(opening.history);
    }
    return history_.get();
}

void HistoryRecorder::take(std::string_view service, ServiceUsage& usage,
                           std::string_view account) {
    const long long days = HistorySettings::days(settings_);
    // Without rows there is nothing to record or to attach: the file is not even opened.
    if (days == 0 || usage.stale || usage.rows.empty()) return;
    const std::scoped_lock lock(mutex_);
    UsageHistory* open = history(usage);
    if (!open) return;
    const Instant now = clock_.now();
    if (!usage.error && !usage.rows.empty()) {
        std::vector<HistorySample> samples;
        samples.reserve(usage.rows.size());
        for (const LimitRow& row : usage.rows) {
            samples.push_back(HistorySample{.service = std::string(service),
                                            .account = std::string(account),
                                            .rowId = row.id,
                                            .title = row.title,
                                            .usedPercent = row.usedPercent,
                                            .resetsAt = row.resetsAt,
                                            .windowSeconds = row.windowSeconds,
                                            .fetchedAt = now});
        }
        auto outcome = open->record(samples, now, days);
        if (outcome == UsageHistory::Outcome::corrupt) {
            // Gone bad since it was opened: set aside and started again, once.
            history_.reset();
            windows_.clear();
            open = history(usage);
            if (!open) return;
            outcome = open->record(samples, now, days);
        }
        if (auto text = outcomeText(outcome); !text.empty())
            diagnostics_.debug("historial: " + std::string(text));
    }
    attachLocked(*open, service, account, usage, now, true);
}

void HistoryRecorder::attach(std::string_view service, ServiceUsage& usage,
                             std::string_view account) {
    if (HistorySettings::days(settings_) == 0 || usage.rows.empty()) return;
    const std::scoped_lock lock(mutex_);
    if (UsageHistory* open = history(usage))
        attachLocked(*open, service, account, usage, clock_.now(), false);
}

void HistoryRecorder::attachLocked(UsageHistory& history, std::string_view service,
                                   std::string_view account, ServiceUsage& usage, Instant now,
                                   bool withCurrent) {
    for (LimitRow& row : usage.rows) {
        const Instant lookBack = windowLookBack(row, now);
        auto& known = windows_[std::string(service) + '\n' + std::string(account) + '\n' + row.id];
        const Instant from =
            known.empty() ? lookBack : std::max(lookBack, known.back().at - kRereadSeconds);
        std::erase_if(
            known, [&](const auto& sample) { return sample.at < lookBack || sample.at >= from; });
        auto fresh =
            history.windowSamples(std::string(service), std::string(account), row.id, from);
        known.insert(known.end(), fresh.begin(), fresh.end());
        auto samples = known;
        if (withCurrent) {
            // This fetch's own sample goes last, whether or not it could be written.
            std::erase_if(samples, [now](const auto& sample) { return sample.at >= now; });
            if (!usage.error) samples.push_back({now, row.usedPercent, row.resetsAt});
        }
        row.history = Projection::currentWindow(samples);
    }
}

}  // namespace tarvenix
