#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/output.h"
#include "program/modes.h"
#include "program/program_context.h"
#include "program/records_source.h"
#include "report/check_report.h"
#include "report/machine_report.h"

namespace tarvenix::Entry {

int runCheckMode(const Diagnostics& diagnostics) {
    ProgramContext context(diagnostics);
    // Every account at once; the report waits for all and lists them service by service.
    const UsageRecords records = fetchAll(context);
    std::vector<std::pair<std::string, ServiceUsage>> accounts;
    for (const AccountUsage& entry : records.accounts)
        accounts.emplace_back(accountTitle(entry.account), entry.usage);
    const std::string report = formatCheckReport(accounts, context.clock());
    const bool written = writeAll(stdout, report);
    writeAll(stderr, warningLines(records));
    return written ? 0 : 1;
}

}  // namespace tarvenix::Entry
