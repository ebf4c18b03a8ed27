#include "platform/keyring.h"

#include <utility>

namespace tarvenix {

std::optional<KeyringItem> Keyring::find(const KeyringAttributes& attributes) {
    KeyringLookup found = lookup(attributes);
    if (found.state != KeyringLookup::State::found) return std::nullopt;
    return std::move(found.item);
}

KeyringAttributes serviceItem(const std::string& service) { return {{"service", service}}; }

KeyringAttributes serviceItem(const std::string& service, const std::string& account) {
    return {{"service", service}, {"account", account}};
}

}  // namespace tarvenix

namespace tarvenix::KeychainHelper {

bool saveVerified(Keyring& keyring, const std::string& service, const std::string& account,
                  const std::string& data) {
    // The update may be refused while the item already holds these bytes; only the read counts.
    keyring.update(serviceItem(service, account), data);
    std::optional<KeyringItem> item = keyring.find(serviceItem(service));
    return item && item->data == data;
}

bool upsertOwn(Keyring& keyring, const std::string& service, const std::string& account,
               const std::string& data) {
    if (keyring.find(serviceItem(service)))
        return keyring.update(serviceItem(service, account), data);
    return keyring.add(serviceItem(service, account), data);
}

}  // namespace tarvenix::KeychainHelper
