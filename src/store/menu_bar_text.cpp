#include "store/menu_bar_text.h"

#include <algorithm>
#include <vector>

#include "model/number_text.h"
#include "settings/app_settings.h"
#include "store/kept_values.h"

namespace tarvenix::MenuBarText {

namespace {

constexpr std::string_view kNoValue = "\u2013";      // en dash
constexpr std::string_view kSeparator = " \u00b7 ";  // middle dot between spaces

// The whole shown number followed by "%", in digits that no locale changes.
std::string shownPercent(PercentMode mode, double left) {
    return NumberText::decimal(PercentModes::valueFromLeftPercent(mode, left)) + '%';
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

std::string shape(const std::vector<Figure>& figures, MenuBarStyle style, PercentMode mode) {
    if (style == MenuBarStyle::iconOnly) return {};
    if (style == MenuBarStyle::iconAndWorst) {
        std::optional<double> worst;
        for (const Figure& figure : figures)
            if (figure.left) worst = worst ? std::min(*worst, *figure.left) : *figure.left;
        return worst ? shownPercent(mode, *worst) : std::string();
    }
    std::string joined;
    for (const Figure& figure : figures) {
        if (!joined.empty()) joined += kSeparator;
        joined += Services::info(figure.service).letter;
        joined += ' ';
        joined += figure.left ? shownPercent(mode, *figure.left) : std::string(kNoValue);
    }
    return joined;
}

std::string text(const std::vector<AccountUsage>& accounts, const Settings& settings, Instant now) {
    std::vector<Figure> figures;
    for (const ServiceInfo& service : Services::kAll) {
        if (!AppSettings::isShown(settings, service.id)) continue;
        Figure figure{service.id, std::nullopt};
        for (const AccountUsage& entry : accounts) {
            if (entry.account.service != service.id) continue;
            if (auto left = worstLeft(entry.usage, now, settings))
                figure.left = figure.left ? std::min(*figure.left, *left) : *left;
        }
        figures.push_back(figure);
    }
    return shape(figures, AppSettings::menuBarStyle(settings), AppSettings::percentMode(settings));
}

std::string widest(const Settings& settings) {
    std::vector<Figure> figures;
    for (const ServiceInfo& service : Services::kAll)
        if (AppSettings::isShown(settings, service.id)) figures.push_back({service.id, 100.0});
    return shape(figures, AppSettings::menuBarStyle(settings), PercentMode::remaining);
}

}  // namespace tarvenix::MenuBarText
