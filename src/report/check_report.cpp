#include "report/check_report.h"

#include "model/format_util.h"
#include "model/number_text.h"
#include "model/printable_text.h"
#include "platform/clock.h"

namespace tarvenix::Entry {

namespace {

std::string rowLine(const LimitRow& row, const Clock& clock) {
    std::string line = "  " + row.title + " — " + NumberText::fixed(row.usedPercent, 0) +
                       "% usado (" + NumberText::fixed(leftPercent(row), 0) + "% restante)";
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
