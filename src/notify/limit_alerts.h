#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/account.h"
#include "model/instant.h"
#include "model/service_usage.h"

// Which limit notifications are due: a threshold of use reached for the first time in a
// limit's window, and the reset of a limit that had reached the highest threshold.
namespace tarvenix::LimitAlerts {

// What has been told about one limit in its current window.
struct Mark {
    std::optional<Instant> resetsAt;  // the window, known by when it ends
    double told = 0;                  // the highest threshold told in it; 0 for none
    bool operator==(const Mark&) const = default;
};
// By row id; the ids carry their account's prefix (idPrefix).
using State = std::map<std::string, Mark>;

struct Alert {
    enum class Kind { threshold, reset };
    Kind kind;
    std::string rowId;     // the row's key in the state
    std::string summary;   // "Claude Code · Sesión de 5 h"
    std::string body;      // "82 % usado · se reinicia en 1h 5m"
    bool highest = false;  // a threshold alert for the highest threshold, the most urgent
};

// One account as the evaluation sees it.
struct Service {
    std::string_view name;      // "Claude Code", "Claude Code · Trabajo"
    std::string_view idPrefix;  // idPrefix(account)
    const ServiceUsage& usage;
};

// What the account's row ids are prefixed with in the state: "claude-" for a service's first
// account, as always; for another "claude:", its folder and a line feed, which no other account's
// prefix starts with.
std::string idPrefix(const Account& account);

// A reset time that moves by less than this is the same window: services that tell the time
// left rather than the reset instant give a slightly different instant on every answer.
inline constexpr double kSameWindowSeconds = 120;

// The thresholds worth evaluating: above 0 and at most 100, without repeats, ascending.
std::vector<double> usableThresholds(const std::vector<double>& thresholds);

// The alerts `service` calls for, with `state` brought up to date. With no thresholds nothing
// is due and the state is left as it is. A service without rows (loading or failed) or with rows
// kept through an error changes nothing; a service with rows forgets the limits it no longer has.
std::vector<Alert> evaluate(State& state, const Service& service,
                            const std::vector<double>& thresholds, Instant now);

}  // namespace tarvenix::LimitAlerts
