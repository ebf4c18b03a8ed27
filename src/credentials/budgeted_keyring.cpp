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

KeyringLookup BudgetedKeyring::lookup(const KeyringAttributes& attributes) {
    return timedLookup([&] { return keyring_.lookup(attributes); });
}

bool BudgetedKeyring::contains(const KeyringAttributes& attributes) {
    return timed([&] { return keyring_.contains(attributes); });
}

bool BudgetedKeyring::update(const KeyringAttributes& attributes, const std::string& data) {
    return timed([&] { return keyring_.update(attributes, data); });
}

bool BudgetedKeyring::add(const KeyringAttributes& attributes, const std::string& data) {
    return timed([&] { return keyring_.add(attributes, data); });
}

bool BudgetedKeyring::remove(const KeyringAttributes& attributes) {
    return timed([&] { return keyring_.remove(attributes); });
}

}  // namespace tarvenix
