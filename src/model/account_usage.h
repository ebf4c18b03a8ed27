#pragma once

#include "model/account.h"
#include "model/service_usage.h"

namespace tarvenix {

// One account's record, as the store keeps it and the outputs show it.
struct AccountUsage {
    Account account;
    ServiceUsage usage;
};

}  // namespace tarvenix
