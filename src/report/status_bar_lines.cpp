#include "report/status_bar_lines.h"

#include <charconv>
#include <optional>

#include "model/percent_mode.h"
#include "settings/app_settings.h"

namespace tarvenix::Entry {

namespace {

// The colour of the level the thresholds of --waybar give; empty when it needs none.
std::string_view colourOf(const UsageRecords& records, const Settings& settings, Instant now) {
    const std::string level = statusClass(records, settings, now);
    if (level == "critical") return kCriticalColour;
    if (level == "warning") return kWarningColour;
    return {};
}

// "17%" in the settings' percentage mode; the whole summary when no limit is known.
std::string shortText(const UsageRecords& records, const Settings& settings, Instant now,
                      const std::string& summary) {
    const std::optional<double> worst = worstShownLeft(records, settings, now);
    if (!worst) return summary;
    char digits[24];
    const auto result = std::to_chars(
        digits, digits + sizeof digits,
        PercentModes::valueFromLeftPercent(AppSettings::percentMode(settings), *worst));
    return std::string(digits, result.ptr) + "%";
}

}  // namespace

std::string i3blocksLines(const UsageRecords& records, const Settings& settings, Instant now) {
    const std::string summary = statusLine(records, settings, now);
    return summary + "\n" + shortText(records, settings, now, summary) + "\n" +
           std::string(colourOf(records, settings, now)) + "\n";
}

std::string polybarLine(const UsageRecords& records, const Settings& settings, Instant now) {
    const std::string summary = statusLine(records, settings, now);
    const std::string_view colour = colourOf(records, settings, now);
    if (colour.empty() || summary.empty()) return summary + "\n";
    return "%{F" + std::string(colour) + "}" + summary + "%{F-}\n";
}

}  // namespace tarvenix::Entry
