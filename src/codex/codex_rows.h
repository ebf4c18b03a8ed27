#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/instant.h"
#include "model/service_usage.h"
#include "platform/json.h"

namespace tarvenix::CodexProvider {

// The title of a window `windowSeconds` long stored under `key` ("primary_window", ...).
std::string windowTitle(double windowSeconds, std::string_view key);

// The rows of a usage answer: the primary window first, then the secondary; a missing or
// malformed part gives fewer rows or fallback values, never an error.
std::vector<LimitRow> parseRows(const Json::Json& answer, Instant now);

}  // namespace tarvenix::CodexProvider
