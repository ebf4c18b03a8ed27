#include "notify/limit_notifier.h"

#include <utility>

#include "notify/alert_state_file.h"

namespace tarvenix {

LimitNotifier::LimitNotifier(std::filesystem::path stateFile, Send send)
    : file_(std::move(stateFile)), send_(std::move(send)), state_(AlertStateFile::load(file_)) {}

void LimitNotifier::review(const std::vector<LimitAlerts::Service>& shown,
                           const std::vector<double>& thresholds, Instant now) {
    const LimitAlerts::State before = state_;
    std::vector<LimitAlerts::Alert> alerts;
    for (const LimitAlerts::Service& service : shown) {
        auto due = LimitAlerts::evaluate(state_, service, thresholds, now);
        alerts.insert(alerts.end(), due.begin(), due.end());
    }
    if (state_ != before) AlertStateFile::save(file_, state_);
    if (send_)
        for (const LimitAlerts::Alert& alert : alerts) send_(alert);
}

}  // namespace tarvenix
