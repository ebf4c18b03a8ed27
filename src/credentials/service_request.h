#pragma once

#include <string_view>

#include "credentials/platform.h"
#include "platform/http_client.h"

namespace tarvenix {

// Sends one request to a vendor's service. When no answer comes back, the diagnostics say why,
// as "<what>: HTTP 0 (<cause>)".
HttpOutcome askService(const Platform& platform, const HttpRequest& request, std::string_view what);

}  // namespace tarvenix
