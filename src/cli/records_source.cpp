#include "cli/records_source.h"

#include <chrono>
#include <thread>
#include <vector>

#include "cli/program_context.h"
#include "cli/records_exchange.h"
#include "cli/running_program.h"
#include "cli/terminal_texts.h"
#include "platform/runtime_folder.h"

namespace tarvenix::Entry {

namespace {

// The tray program answers from memory; a busy event loop still answers well within this.
constexpr std::chrono::milliseconds kTrayAnswerLimit{3000};

}  // namespace

UsageRecords fetchAll(ProgramContext& context) {
    UsageRecords records;
    for (const Account& account : context.accounts().accounts)
        records.accounts.push_back({account, {}});
    {
        std::vector<std::jthread> fetches;
        for (AccountUsage& entry : records.accounts)
            fetches.emplace_back([&context, &entry] { entry.usage = context.fetch(entry.account); });
    }
    useTerminalTexts(records);
    return records;
}

UsageRecords currentRecords(ProgramContext& context) {
    const RuntimeFolder folder = runtimeFolder();
    if (folder.path.empty()) {
        context.diagnostics().debug("no busco el programa de la bandeja: " + folder.problem +
                                    "; se consultan los servicios");
        return fetchAll(context);
    }
    const auto socket = programSocket(folder.path);
    if (auto answer = askRunningProgram(socket, kRecordsRequest, kTrayAnswerLimit)) {
        if (auto decoded = decodeRecords(*answer)) {
            context.diagnostics().debug("datos del programa de la bandeja (" + socket.string() +
                                        ")");
            UsageRecords records{std::move(*decoded), true};
            useTerminalTexts(records);
            // The tray program recorded them; the points come from the same file.
            for (AccountUsage& entry : records.accounts) {
                context.history().attach(
                    Services::info(entry.account.service).key, entry.usage,
                    Accounts::accountKey(Accounts::forAccount(context.platform(), entry.account),
                                         entry.account.service));
            }
            return records;
        }
        context.diagnostics().warning(
            "el programa de la bandeja dio una respuesta que no entiendo");
    } else {
        context.diagnostics().debug("no responde ningún programa de la bandeja en " +
                                    socket.string() + "; se consultan los servicios");
    }
    return fetchAll(context);
}

}  // namespace tarvenix::Entry
