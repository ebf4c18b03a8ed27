#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/account_usage.h"
#include "model/instant.h"
#include "model/service_usage.h"

namespace tarvenix {
class Settings;
}

namespace tarvenix::Entry {

// The records the headless outputs are made of, and where they came from.
struct UsageRecords {
    // Service by service, each service's first account and then its others.
    std::vector<AccountUsage> accounts;
    bool fromTray = false;  // the running tray program's records, not a fetch of our own

    // The records of the two first accounts alone.
    static UsageRecords ofFirstAccounts(ServiceUsage claude, ServiceUsage codex,
                                        bool fromTray = false);
};

// 2: each row tells its projection. 3: an entry per account, each with its "account".
inline constexpr int kJsonSchemaVersion = 3;

// `--json`: one document with every account, whatever the settings show (the schema is in the
// README). `now` is the instant the countdowns are measured from.
std::string jsonReport(const UsageRecords& records, Instant now);
// 0 when no service the settings show has an error, 1 otherwise.
int jsonExitStatus(const UsageRecords& records, const Settings& settings);

// How the shown services stand, for the status bars: "critical" when a limit with a reset time
// has at most 10 % left, "warning" at most 25 % or when a service has a warning, "error" when a
// service has an error, else "normal".
std::string statusClass(const UsageRecords& records, const Settings& settings, Instant now);
// The smallest left percentage among the shown services' limits with a reset time.
std::optional<double> worstShownLeft(const UsageRecords& records, const Settings& settings,
                                     Instant now);

// `--waybar`: one line of JSON for a custom module with return-type json. Only the services the
// settings show take part; values kept through an error add the class "stale".
std::string waybarLine(const UsageRecords& records, const Settings& settings, Instant now);

// The tray item's tooltip (TrayStatus::tooltipLines) over the shown accounts, joined by line
// feeds.
std::string tooltipText(const UsageRecords& records, const Settings& settings, Instant now);

// `--status`: the tray summary, without the line feed; `now` judges the age of kept values.
std::string statusLine(const UsageRecords& records, const Settings& settings, Instant now);

// "Aviso: <text>" for every warning of every record, each on its own line.
std::string warningLines(const UsageRecords& records);

}  // namespace tarvenix::Entry
