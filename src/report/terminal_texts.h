#pragma once

#include <string>

#include "report/machine_report.h"

namespace tarvenix::Entry {

// An error text written for the panel, as a terminal shows it: there is no refresh button (↻)
// there, so the advice to press it goes and the sentence ends before it.
std::string terminalText(std::string text);

// Both records' errors as terminalText gives them.
void useTerminalTexts(UsageRecords& records);

}  // namespace tarvenix::Entry
