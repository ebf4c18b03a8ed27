#include <cstdio>

#include "platform/output.h"
#include "program/modes.h"
#include "program/program_context.h"
#include "history/history_export.h"
#include "history/usage_history.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/files.h"

namespace tarvenix::Entry {

int runHistoryMode(const std::optional<std::string>& since, const std::optional<std::string>& service,
                   bool json, const Diagnostics& diagnostics) {
    const SystemClock clock;
    const auto file = historyFile(Files::homeDirectory());
    const Instant from =
        since ? HistoryExport::parseSince(*since, clock.now()).value_or(0) : 0;
    std::vector<HistorySample> samples;
    if (auto history = UsageHistory::openForReading(file)) {
        samples = history->samples(from, service);
        diagnostics.debug("historial: " + file.string());
    } else if (Files::exists(file)) {
        writeAll(stderr, "Aviso: no pude leer el historial de uso " + file.string() + "\n");
    } else {
        diagnostics.debug("historial: aún no hay " + file.string());
    }
    const std::string text = json ? HistoryExport::json(samples) : HistoryExport::csv(samples);
    return writeAll(stdout, text) ? 0 : 1;
}

}  // namespace tarvenix::Entry
