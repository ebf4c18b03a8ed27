#pragma once

#include <string>
#include <string_view>

#include "report/machine_report.h"

namespace tarvenix {
class Settings;
}

namespace tarvenix::Entry {

// The colours the bars draw the summary in, the same the README suggests for waybar.
inline constexpr std::string_view kWarningColour = "#e5a50a";
inline constexpr std::string_view kCriticalColour = "#e01b24";

// `--i3blocks`: the summary, the worst shown percentage as the short text, and the colour for
// a warning or a critical limit (an empty line otherwise, which i3blocks leaves out), on three
// lines.
std::string i3blocksLines(const UsageRecords& records, const Settings& settings, Instant now);

// `--polybar`: the summary on one line, wrapped in polybar's colour tags when a limit is at a
// warning or critical level.
std::string polybarLine(const UsageRecords& records, const Settings& settings, Instant now);

}  // namespace tarvenix::Entry
