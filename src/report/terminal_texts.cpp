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
    for (AccountUsage& entry : records.accounts)
        if (entry.usage.error) entry.usage.error = terminalText(std::move(*entry.usage.error));
}

}  // namespace tarvenix::Entry
