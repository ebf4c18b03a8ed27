#include "support/plain_keyring.h"

#include <algorithm>

namespace tarvenix::fuzzing {

std::optional<KeyringItem> PlainKeyring::find(const std::string& service) {
    for (const Item& item : items_) {
        if (item.service == service) return KeyringItem{item.account, item.data};
    }
    return std::nullopt;
}

bool PlainKeyring::update(const std::string& service, const std::string& account,
                          const std::string& data) {
    for (Item& item : items_) {
        if (item.service == service && item.account == account) {
            item.data = data;
            return true;
        }
    }
    return false;
}

bool PlainKeyring::add(const std::string& service, const std::string& account,
                       const std::string& data) {
    bool taken = std::any_of(items_.begin(), items_.end(), [&](const Item& item) {
        return item.service == service && item.account == account;
    });
    if (taken) return false;
    items_.push_back(Item{service, account, data});
    return true;
}

bool PlainKeyring::contains(const std::string& service) { return dataOf(service).has_value(); }

std::optional<std::string> PlainKeyring::dataOf(const std::string& service) const {
    for (const Item& item : items_) {
        if (item.service == service) return item.data;
    }
    return std::nullopt;
}

}  // namespace tarvenix::fuzzing
