#include "report/terminal_texts.h"

#include <string_view>

namespace tarvenix::Entry {

namespace {
constexpr std::string_view kPressRefresh = " y luego pulsa ↻ aquí.";
}  // namespace

std::string terminalText(std::string text) {
    if (text.ends_with(kPressRefresh))
        text.replace(text.size() - kPressRefresh.size(), kPressRefresh.size(), ".");
    return text;
}

void useTerminalTexts(UsageRecords& records) {
    for (ServiceUsage* usage : {&records.claude, &records.codex})
        if (usage->error) usage->error = terminalText(std::move(*usage->error));
}

}  // namespace tarvenix::Entry
