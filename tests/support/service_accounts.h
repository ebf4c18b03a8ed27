#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "model/account_usage.h"

namespace tarvenix::testing {

// The first account of each service, in folders no test reads.
inline std::vector<Account> firstAccounts() {
    return {{ServiceId::claude, "/nonexistent/.claude", ""},
            {ServiceId::codex, "/nonexistent/.codex", ""}};
}

// The two first accounts holding these records, as the store and the outputs keep them.
inline std::vector<AccountUsage> firstRecords(ServiceUsage claude, ServiceUsage codex) {
    const std::vector<Account> accounts = firstAccounts();
    return {{accounts[0], std::move(claude)}, {accounts[1], std::move(codex)}};
}

// A store's fetch that runs one function per service.
inline std::function<ServiceUsage(const Account&)> byService(std::function<ServiceUsage()> claude,
                                                             std::function<ServiceUsage()> codex) {
    return [claude = std::move(claude), codex = std::move(codex)](const Account& account) {
        return account.service == ServiceId::claude ? claude() : codex();
    };
}

}  // namespace tarvenix::testing
