#include "store/menu_bar_text.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "settings/app_settings.h"
#include "store/kept_values.h"

namespace tarvenix::MenuBarText {

namespace {

constexpr std::string_view kNoValue = "\u2013";      // en dash
constexpr std::string_view kSeparator = " \u00b7 ";  // middle dot between spaces

// The whole shown number followed by "%", in digits that no locale changes.
std::string shownPercent(PercentMode mode, double left) {
    char digits[24];
    auto result = std::to_chars(std::begin(digits), std::end(digits),
                                PercentModes::valueFromLeftPercent(mode, left));
    std::string text(digits, result.ptr);
    text += '%';
    return text;
}

}  // namespace

std::optional<double> worstLeft(const ServiceUsage& usage, Instant now, const Settings& settings) {
    if (KeptValues::tooOld(usage, now, settings)) return std::nullopt;
    std::optional<double> worst;
    for (const LimitRow& row : usage.rows) {
        if (!row.resetsAt) continue;
        double left = leftPercent(row);
        worst = worst ? std::min(*worst, left) : left;
    }
    return worst;
}

std::string text(const ServiceUsage& claude, const ServiceUsage& codex, const Settings& settings,
                 Instant now) {
    MenuBarStyle style = AppSettings::menuBarStyle(settings);
    PercentMode mode = AppSettings::percentMode(settings);
    if (style == MenuBarStyle::iconOnly) return {};

    bool showClaude = AppSettings::isShown(settings, ServiceId::claude);
    bool showCodex = AppSettings::isShown(settings, ServiceId::codex);
    std::optional<double> claudeWorst =
        showClaude ? worstLeft(claude, now, settings) : std::nullopt;
    std::optional<double> codexWorst = showCodex ? worstLeft(codex, now, settings) : std::nullopt;

    if (style == MenuBarStyle::iconAndWorst) {
        std::vector<double> collected;
        if (claudeWorst) collected.push_back(*claudeWorst);
        if (codexWorst) collected.push_back(*codexWorst);
        if (collected.empty()) return {};
        return shownPercent(mode, *std::min_element(collected.begin(), collected.end()));
    }

    std::vector<std::string> parts;
    auto add = [&](std::string_view letter, const std::optional<double>& worst) {
        std::string part(letter);
        part += ' ';
        part += worst ? shownPercent(mode, *worst) : std::string(kNoValue);
        parts.push_back(std::move(part));
    };
    if (showClaude) add("C", claudeWorst);
    if (showCodex) add("X", codexWorst);

    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += kSeparator;
        joined += parts[i];
    }
    return joined;
}

}  // namespace tarvenix::MenuBarText
