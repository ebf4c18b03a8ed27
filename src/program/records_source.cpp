#include "program/records_source.h"

#include <thread>

#include "program/program_context.h"
#include "report/terminal_texts.h"

namespace tarvenix::Entry {

UsageRecords fetchBoth(ProgramContext& context) {
    UsageRecords records;
    {
        std::jthread claudeFetch([&] { records.claude = context.fetchClaude(); });
        std::jthread codexFetch([&] { records.codex = context.fetchCodex(); });
    }
    useTerminalTexts(records);
    return records;
}

}  // namespace tarvenix::Entry
