#include "program/records_source.h"

#include <thread>
#include <vector>

#include "program/program_context.h"
#include "report/terminal_texts.h"

namespace tarvenix::Entry {

UsageRecords fetchAll(ProgramContext& context) {
    UsageRecords records;
    for (const Account& account : context.accounts().accounts)
        records.accounts.push_back({account, {}});
    {
        std::vector<std::jthread> fetches;
        for (AccountUsage& entry : records.accounts)
            fetches.emplace_back(
                [&context, &entry] { entry.usage = context.fetch(entry.account); });
    }
    useTerminalTexts(records);
    return records;
}

}  // namespace tarvenix::Entry
