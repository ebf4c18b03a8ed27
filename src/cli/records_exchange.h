#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/account_usage.h"

namespace tarvenix::Entry {

// What a command-line run sends over the single-instance socket to ask the tray program for its
// records, a line of its own.
inline constexpr std::string_view kRecordsRequest = "records\n";

// The tray program's records, one per account, as one line of JSON, every field kept, instants
// as numbers.
std::string encodeRecords(const std::vector<AccountUsage>& accounts);

// Nothing when the answer is not a document encodeRecords made.
std::optional<std::vector<AccountUsage>> decodeRecords(std::string_view answer);

}  // namespace tarvenix::Entry
