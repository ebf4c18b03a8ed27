#pragma once

#include "credentials/platform.h"
#include "model/service_usage.h"

namespace tarvenix::ClaudeProvider {

// One complete fetch: credentials, renewal, the usage request, parsing. Blocking; never throws;
// every failure is the record's error text.
ServiceUsage fetch(const Platform& platform);

}  // namespace tarvenix::ClaudeProvider
