#include "report/check_report.h"

#include <array>
#include <charconv>

#include "model/format_util.h"
#include "model/printable_text.h"
#include "platform/clock.h"

namespace tarvenix::Entry {

namespace {

// printf's "%.0f" without its locale: ties go to the even neighbour.
std::string wholePercent(double value) {
    std::array<char, 400> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                std::chars_format::fixed, 0);
    return std::string(buffer.data(), result.ptr);
}

std::string rowLine(const LimitRow& row, const Clock& clock) {
    std::string line = "  " + row.title + " — " + wholePercent(row.usedPercent) + "% usado (" +
                       wholePercent(leftPercent(row)) + "% restante)";
    if (row.resetsAt) {
        line += " · se reinicia en " + FormatUtil::countdown(*row.resetsAt, clock.now());
    }
    if (row.detail) line += " · " + *row.detail;
    return line;
}

}  // namespace

std::string formatCheckReport(const std::vector<std::pair<std::string, ServiceUsage>>& services,
                              const Clock& clock) {
    std::string report;
    for (const auto& [name, record] : services) {
        const ServiceUsage usage = PrintableText::clean(record);
        report += "== " + name + " [" + usage.planBadge.value_or("sin plan") + "] ==\n";
        if (usage.error) report += "  ERROR: " + *usage.error + "\n";
        for (const LimitRow& row : usage.rows) report += rowLine(row, clock) + "\n";
    }
    return report;
}

}  // namespace tarvenix::Entry
