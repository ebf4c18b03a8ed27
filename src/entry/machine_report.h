#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/instant.h"
#include "model/service_usage.h"

namespace tarvenix {
class Settings;
}

namespace tarvenix::Entry {

// The two records the headless outputs are made of, and where they came from.
struct UsageRecords {
    ServiceUsage claude;
    ServiceUsage codex;
    bool fromTray = false;  // the running tray program's records, not a fetch of our own
};

inline constexpr int kJsonSchemaVersion = 1;

// `--json`: one document with both services, whatever the settings show (the schema is in the
// README). `now` is the instant the countdowns are measured from.
std::string jsonReport(const UsageRecords& records, Instant now);
// 0 when neither service has an error, 1 otherwise.
int jsonExitStatus(const UsageRecords& records);

// How the shown services stand, for the status bars: "critical" when a limit with a reset time
// has at most 10 % left, "warning" at most 25 %, "error" when a service has an error, else
// "normal".
std::string statusClass(const UsageRecords& records, const Settings& settings);
// The smallest left percentage among the shown services' limits with a reset time.
std::optional<double> worstShownLeft(const UsageRecords& records, const Settings& settings);

// `--waybar`: one line of JSON for a custom module with return-type json. Only the services the
// settings show take part.
std::string waybarLine(const UsageRecords& records, const Settings& settings, Instant now);

// One tooltip line per row of a shown service ("Claude Code · Sesión de 5 h: 63 % restante · se
// reinicia en 2h 13m"), or the service's error; joined by line feeds.
std::string tooltipText(const UsageRecords& records, const Settings& settings, Instant now);

// `--status`: the tray summary, without the line feed.
std::string statusLine(const UsageRecords& records, const Settings& settings);

// "Aviso: <text>" for every warning of both records, each on its own line.
std::string warningLines(const UsageRecords& records);

}  // namespace tarvenix::Entry
