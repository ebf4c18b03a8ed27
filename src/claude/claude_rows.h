#pragma once

#include <vector>

#include "model/service_usage.h"
#include "platform/json.h"

namespace tarvenix::ClaudeProvider {

// The rows of a usage answer, in either layout. Pure; whatever it cannot use, it leaves out.
std::vector<LimitRow> parseRows(const Json::Json& answer);

}  // namespace tarvenix::ClaudeProvider
