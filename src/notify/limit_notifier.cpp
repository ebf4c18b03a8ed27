#include "notify/limit_notifier.h"

#include <cerrno>
#include <string>
#include <utility>

#include "credentials/write_failure.h"
#include "notify/alert_state_file.h"

namespace tarvenix {

LimitNotifier::LimitNotifier(std::filesystem::path stateFile, Send send,
                             const Diagnostics& diagnostics)
    : file_(std::move(stateFile)),
      send_(std::move(send)),
      diagnostics_(diagnostics),
      state_(AlertStateFile::load(file_)) {}

void LimitNotifier::review(const std::vector<LimitAlerts::Service>& shown,
                           const std::vector<double>& thresholds, Instant now) {
    const LimitAlerts::State before = state_;
    std::vector<LimitAlerts::Alert> alerts;
    for (const LimitAlerts::Service& service : shown) {
        auto due = LimitAlerts::evaluate(state_, service, thresholds, now);
        alerts.insert(alerts.end(), due.begin(), due.end());
    }
    int error = 0;
    if (state_ != before && !AlertStateFile::save(file_, state_, &error) && !toldUnsaved_) {
        toldUnsaved_ = true;
        const std::string reason =
            error == EISDIR ? "hay una carpeta en su lugar" : WriteFailure::reasonForErrno(error);
        diagnostics_.debug("avisos: no puedo guardar " + file_.string() + " (" + reason +
                           "); los avisos siguen, pero un reinicio los repetirá");
    }
    if (send_)
        for (const LimitAlerts::Alert& alert : alerts) send_(alert);
}

}  // namespace tarvenix
