#pragma once

#include <atomic>
#include <chrono>

#include "platform/keyring.h"

namespace tarvenix {

// A keyring for the length of one fetch: once a call has failed after waiting `budget` or more
// (a Secret Service that does not answer), every later call fails at once, so a hung keyring
// costs a fetch one wait, not one per call. A call that succeeds, however long a person took to
// answer its unlock prompt, spends nothing.
class BudgetedKeyring final : public Keyring {
  public:
    static constexpr std::chrono::milliseconds kDefaultBudget{5000};

    explicit BudgetedKeyring(Keyring& keyring, std::chrono::milliseconds budget = kDefaultBudget);

    KeyringLookup lookup(const KeyringAttributes& attributes) override;
    bool contains(const KeyringAttributes& attributes) override;
    bool update(const KeyringAttributes& attributes, const std::string& data) override;
    bool add(const KeyringAttributes& attributes, const std::string& data) override;
    bool remove(const KeyringAttributes& attributes) override;
    bool present() const override { return keyring_.present(); }

    // False once a call has run out of time during this fetch.
    bool responsive() const override { return !exhausted_; }

  private:
    template <class Call>
    auto timed(Call call) -> decltype(call());
    template <class Call>
    KeyringLookup timedLookup(Call call);

    Keyring& keyring_;
    std::chrono::milliseconds budget_;
    std::atomic<bool> exhausted_{false};
};

}  // namespace tarvenix
