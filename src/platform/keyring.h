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

// Items found by their attributes, all of them matching; an empty set matches nothing. Every
// call blocks until the backend answers; failures are "nothing" or false, never exceptions.
// Items that other programs and we store as generic passwords carry "service" and "account"
// (serviceItem() below); other programs' items carry attributes of their own choosing.
// Where several items match, the first is the oldest.
class Keyring {
  public:
    virtual ~Keyring() = default;
    // The first matching item, telling a locked one from a missing one; its account is the
    // item's "account" attribute, empty when it has none.
    virtual KeyringLookup lookup(const KeyringAttributes& attributes) = 0;
    // Whether an item matches, without unlocking anything or reading a secret, so the caller
    // never waits behind an unlock prompt.
    virtual bool contains(const KeyringAttributes& attributes) = 0;
    // Replaces the secret of every matching item; never creates one. True when there was one
    // and all took it.
    virtual bool update(const KeyringAttributes& attributes, const std::string& data) = 0;
    // Adds a new item with these attributes, labelled with its service; fails when one matches
    // already, locked or not.
    virtual bool add(const KeyringAttributes& attributes, const std::string& data) = 0;
    // Deletes the matching items; true when none is left.
    virtual bool remove(const KeyringAttributes& attributes) = 0;
    // Whether there is a keyring to ask at all; without one every call fails at once, and a
    // failure says nothing about the items.
    virtual bool present() const { return true; }
    // False once the backend is known not to answer, so callers can say so.
    virtual bool responsive() const { return true; }

    // lookup() for a caller that needs only a found item.
    std::optional<KeyringItem> find(const KeyringAttributes& attributes);
};

// The attributes of a generic item: its service, and its account when given.
KeyringAttributes serviceItem(const std::string& service);
KeyringAttributes serviceItem(const std::string& service, const std::string& account);

}  // namespace tarvenix

// Writes to generic items with a check. Stateless: every call goes to the keyring, so changes
// another program made in between are seen.
namespace tarvenix::KeychainHelper {

// Updates the item of service and account, then tells whether the first item of the service now
// holds exactly these bytes, whichever write put them there. Never creates an item.
bool saveVerified(Keyring& keyring, const std::string& service, const std::string& account,
                  const std::string& data);

// Updates the item of the service, or adds one when the service has none. When the service
// already has an item under another account, nothing changes and the result is false.
bool upsertOwn(Keyring& keyring, const std::string& service, const std::string& account,
               const std::string& data);

}  // namespace tarvenix::KeychainHelper
