#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/service_usage.h"

namespace tarvenix::Entry {

// What a command-line run sends over the single-instance socket to ask the tray program for its
// records, a line of its own.
inline constexpr std::string_view kRecordsRequest = "records\n";

// The tray program's two records as one line of JSON, every field kept, instants as numbers.
std::string encodeRecords(const ServiceUsage& claude, const ServiceUsage& codex);

struct DecodedRecords {
    ServiceUsage claude;
    ServiceUsage codex;
};
// Nothing when the answer is not a document encodeRecords made.
std::optional<DecodedRecords> decodeRecords(std::string_view answer);

}  // namespace tarvenix::Entry
