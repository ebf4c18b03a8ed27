#pragma once

#include <optional>
#include <string>

#include "platform/keyring.h"

// The four keyring operations the providers and the welcome window use. Stateless: every call
// goes to the keyring, so changes another program made in between are seen.
namespace tarvenix::KeychainHelper {

// The first item of the service, whatever its account.
std::optional<KeyringItem> read(Keyring& keyring, const std::string& service);

// Replaces the secret of the item matching service and account; never creates one.
bool update(Keyring& keyring, const std::string& service, const std::string& account,
            const std::string& data);

// Updates, then tells whether the item of the service now holds exactly these bytes, whichever
// write put them there. Never creates an item.
bool saveVerified(Keyring& keyring, const std::string& service, const std::string& account,
                  const std::string& data);

// Updates the item of the service, or adds one when the service has none. When the service
// already has an item under another account, nothing changes and the result is false.
bool upsertOwn(Keyring& keyring, const std::string& service, const std::string& account,
               const std::string& data);

// Whether the service has an item, without unlocking anything or reading a secret, so the
// caller never waits behind an unlock prompt.
bool exists(Keyring& keyring, const std::string& service);

}  // namespace tarvenix::KeychainHelper
