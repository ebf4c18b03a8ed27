#include "credentials/budgeted_keyring.h"

namespace tarvenix {

BudgetedKeyring::BudgetedKeyring(Keyring& keyring, std::chrono::milliseconds budget)
    : keyring_(keyring), budget_(budget) {}

template <class Call>
auto BudgetedKeyring::timed(Call call) -> decltype(call()) {
    using Result = decltype(call());
    if (exhausted_) return Result{};
    const auto started = std::chrono::steady_clock::now();
    Result result = call();
    if (!result && std::chrono::steady_clock::now() - started >= budget_) exhausted_ = true;
    return result;
}

// A locked item was answered for: only a look-up that found nothing may have waited in vain.
template <class Call>
KeyringLookup BudgetedKeyring::timedLookup(Call call) {
    if (exhausted_) return {};
    const auto started = std::chrono::steady_clock::now();
    KeyringLookup result = call();
    if (result.state == KeyringLookup::State::missing &&
        std::chrono::steady_clock::now() - started >= budget_) {
        exhausted_ = true;
    }
    return result;
}

std::optional<KeyringItem> BudgetedKeyring::find(const std::string& service) {
    return timed([&] { return keyring_.find(service); });
}

bool BudgetedKeyring::update(const std::string& service, const std::string& account,
                             const std::string& data) {
    return timed([&] { return keyring_.update(service, account, data); });
}

bool BudgetedKeyring::add(const std::string& service, const std::string& account,
                          const std::string& data) {
    return timed([&] { return keyring_.add(service, account, data); });
}

bool BudgetedKeyring::contains(const std::string& service) {
    return timed([&] { return keyring_.contains(service); });
}

bool BudgetedKeyring::remove(const std::string& service, const std::string& account) {
    return timed([&] { return keyring_.remove(service, account); });
}

std::optional<std::string> BudgetedKeyring::findMatching(const KeyringAttributes& attributes) {
    return timed([&] { return keyring_.findMatching(attributes); });
}

bool BudgetedKeyring::updateMatching(const KeyringAttributes& attributes, const std::string& data) {
    return timed([&] { return keyring_.updateMatching(attributes, data); });
}

bool BudgetedKeyring::containsMatching(const KeyringAttributes& attributes) {
    return timed([&] { return keyring_.containsMatching(attributes); });
}

KeyringLookup BudgetedKeyring::lookup(const std::string& service) {
    return timedLookup([&] { return keyring_.lookup(service); });
}

KeyringLookup BudgetedKeyring::lookupMatching(const KeyringAttributes& attributes) {
    return timedLookup([&] { return keyring_.lookupMatching(attributes); });
}

}  // namespace tarvenix
