#pragma once

#include "codex/codex_credentials.h"
#include "codex/codex_rows.h"
#include "model/service_usage.h"

namespace tarvenix {
struct Platform;
}

namespace tarvenix::CodexProvider {

// Reads the stored session, asks for the usage, renews the token once when it is refused, and
// returns the rows or the Spanish error text. Blocking; never throws.
ServiceUsage fetch(const Platform& platform);

}  // namespace tarvenix::CodexProvider
