#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "model/instant.h"
#include "notify/limit_alerts.h"
#include "platform/diagnostics.h"

namespace tarvenix {

// Keeps what has been told about the limits in a state file, so a restart does not repeat it,
// and hands each alert that becomes due to `send`.
class LimitNotifier {
  public:
    using Send = std::function<void(const LimitAlerts::Alert&)>;

    // A state file that cannot be saved is said once, in a verbose run, to `diagnostics`.
    LimitNotifier(std::filesystem::path stateFile, Send send,
                  const Diagnostics& diagnostics = Diagnostics::none());

    // Looks at the shown services as they are now. The file is written only when what has been
    // told changed; a file that cannot be written leaves the alerts going out all the same.
    void review(const std::vector<LimitAlerts::Service>& shown,
                const std::vector<double>& thresholds, Instant now);

    const LimitAlerts::State& state() const { return state_; }

  private:
    std::filesystem::path file_;
    Send send_;
    const Diagnostics& diagnostics_;
    bool toldUnsaved_ = false;
    LimitAlerts::State state_;
};

}  // namespace tarvenix
