#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "model/instant.h"
#include "model/service_usage.h"
#include "update/update_info.h"

namespace tarvenix::Entry {

// The diagnostics line of one fetch: its outcome (rows or the error text) and how long it took.
std::string fetchOutcomeLine(std::string_view service, const ServiceUsage& usage,
                             std::chrono::milliseconds took);

// The diagnostics line of one update check. `stampBefore` and `stampAfter` are the
// lastUpdateCheck setting around it: it moves only when the feed was read.
std::string updateCheckLine(bool feedConfigured, const std::optional<UpdateInfo>& found,
                            Instant stampBefore, Instant stampAfter);

}  // namespace tarvenix::Entry
