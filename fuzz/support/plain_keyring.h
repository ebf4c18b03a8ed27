#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/keyring.h"

namespace tarvenix::fuzzing {

// A keyring in a vector, with the semantics the interface promises and nothing more. The real
// Secret Service answers in milliseconds, far too slow for millions of inputs.
class PlainKeyring final : public Keyring {
  public:
    struct Item {
        std::string service;
        std::string account;
        std::string data;
    };

    std::optional<KeyringItem> find(const std::string& service) override;
    bool update(const std::string& service, const std::string& account,
                const std::string& data) override;
    bool add(const std::string& service, const std::string& account,
             const std::string& data) override;
    bool contains(const std::string& service) override;
    bool remove(const std::string& service, const std::string& account) override {
        std::erase_if(items_, [&](const Item& item) {
            return item.service == service && item.account == account;
        });
        return true;
    }
    // No item here is addressed by attributes of another program's choosing.
    std::optional<std::string> findMatching(const KeyringAttributes&) override {
        return std::nullopt;
    }
    bool updateMatching(const KeyringAttributes&, const std::string&) override { return false; }
    bool containsMatching(const KeyringAttributes&) override { return false; }

    // The data of the first item of a service.
    std::optional<std::string> dataOf(const std::string& service) const;
    const std::vector<Item>& items() const { return items_; }

  private:
    std::vector<Item> items_;
};

}  // namespace tarvenix::fuzzing
