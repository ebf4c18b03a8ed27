#include "platform/keyring.h"

#include <utility>

namespace tarvenix {

KeyringLookup Keyring::lookup(const std::string& service) {
    if (std::optional<KeyringItem> item = find(service)) {
        return {KeyringLookup::State::found, std::move(*item)};
    }
    return {contains(service) ? KeyringLookup::State::locked : KeyringLookup::State::missing, {}};
}

KeyringLookup Keyring::lookupMatching(const KeyringAttributes& attributes) {
    if (std::optional<std::string> data = findMatching(attributes)) {
        return {KeyringLookup::State::found, {{}, std::move(*data)}};
    }
    return {
        containsMatching(attributes) ? KeyringLookup::State::locked : KeyringLookup::State::missing,
        {}};
}

}  // namespace tarvenix

namespace tarvenix::KeychainHelper {

std::optional<KeyringItem> read(Keyring& keyring, const std::string& service) {
    return keyring.find(service);
}

bool update(Keyring& keyring, const std::string& service, const std::string& account,
            const std::string& data) {
    return keyring.update(service, account, data);
}

bool saveVerified(Keyring& keyring, const std::string& service, const std::string& account,
                  const std::string& data) {
    // The update may be refused while the item already holds these bytes; only the read counts.
    update(keyring, service, account, data);
    std::optional<KeyringItem> item = read(keyring, service);
    return item && item->data == data;
}

bool upsertOwn(Keyring& keyring, const std::string& service, const std::string& account,
               const std::string& data) {
    if (read(keyring, service)) return update(keyring, service, account, data);
    return keyring.add(service, account, data);
}

bool exists(Keyring& keyring, const std::string& service) { return keyring.contains(service); }

}  // namespace tarvenix::KeychainHelper
