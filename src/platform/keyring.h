#pragma once

#include <map>
#include <optional>
#include <string>

namespace tarvenix {

// Attribute names and values an item must carry, all of them, to match.
using KeyringAttributes = std::map<std::string, std::string>;

struct KeyringItem {
    std::string account;  // empty when the item has none
    std::string data;     // the secret bytes, unchanged
};

// What one look-up found: the item, an item that is there but locked (its secret cannot be read
// without an unlock nobody was allowed to ask for), one whose secret could not be read for another
// reason, or nothing.
struct KeyringLookup {
    enum class State { missing, locked, unreadable, found };
    State state = State::missing;
    KeyringItem item;  // when found
};

// Generic-password items addressed by service and account. Every call blocks until the backend
// answers; failures are "nothing" or false, never exceptions.
class Keyring {
  public:
    virtual ~Keyring() = default;
    // The first item of the service, whatever its account.
    virtual std::optional<KeyringItem> find(const std::string& service) = 0;
    // Replaces the secret of the item matching service and account; never creates one.
    virtual bool update(const std::string& service, const std::string& account,
                        const std::string& data) = 0;
    // Adds a new item.
    virtual bool add(const std::string& service, const std::string& account,
                     const std::string& data) = 0;
    // Whether an item of the service exists, without unlocking anything or reading its secret.
    virtual bool contains(const std::string& service) = 0;
    // Deletes the items matching service and account; true when none is left.
    virtual bool remove(const std::string& service, const std::string& account) = 0;
    // Whether there is a keyring to ask at all; without one every call fails at once, and a
    // failure says nothing about the items.
    virtual bool present() const { return true; }
    // False once the backend is known not to answer, so callers can say so.
    virtual bool responsive() const { return true; }
    // find() that tells a locked item from a missing one. A backend that can tell both in one
    // search overrides it; this one asks twice.
    virtual KeyringLookup lookup(const std::string& service);

    // The same operations for items other programs address by attributes of their own choosing
    // rather than by service and account. Matching items are ordered as find() orders them.
    // The secret of the first matching item.
    virtual std::optional<std::string> findMatching(const KeyringAttributes& attributes) = 0;
    // Replaces the secret of every matching item; never creates one.
    virtual bool updateMatching(const KeyringAttributes& attributes, const std::string& data) = 0;
    // Whether an item matches, without unlocking anything or reading a secret.
    virtual bool containsMatching(const KeyringAttributes& attributes) = 0;
    // findMatching() that tells a locked item from a missing one; the item's account stays empty.
    virtual KeyringLookup lookupMatching(const KeyringAttributes& attributes);
};

}  // namespace tarvenix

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
