#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/usage_history.h"
#include "model/instant.h"

// The samples as `--history` prints them.
namespace tarvenix::HistoryExport {

// "7d", "24h" or "90m" before `now`, or a UTC date ("2026-12-01") or an RFC 3339 date-time.
std::optional<Instant> parseSince(std::string_view text, Instant now);

// A header line, then one line per sample: fetchedAt,service,account,rowId,title,usedPercent,
// resetsAt,windowSeconds. Times in UTC ISO 8601; empty fields for what is not known.
std::string csv(const std::vector<HistorySample>& samples);
// An array with one object per sample, members named as the CSV's columns.
std::string json(const std::vector<HistorySample>& samples);

}  // namespace tarvenix::HistoryExport
