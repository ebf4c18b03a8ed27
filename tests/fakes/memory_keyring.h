#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyring.h"

namespace tarvenix::testing {

// A keyring held in memory, for tests of everything built on the keyring. Items keep their
// insertion order and a look-up finds the first that matches. The switches below let a test show
// how callers behave when the desktop keyring refuses or is locked. Safe to use from any thread.
class MemoryKeyring final : public Keyring {
  public:
    struct Item {
        std::string service;
        std::optional<std::string> account;  // nullopt: the item has no account attribute
        std::string data;
        KeyringAttributes others = {};  // attributes besides "service" and "account"
    };

    // Locked, it finds nothing but tells the items apart from missing ones.
    KeyringLookup lookup(const KeyringAttributes& attributes) override;
    bool contains(const KeyringAttributes& attributes) override;
    bool update(const KeyringAttributes& attributes, const std::string& data) override;
    // Fails, like the platform keychain, when a matching item exists.
    bool add(const KeyringAttributes& attributes, const std::string& data) override;
    bool remove(const KeyringAttributes& attributes) override;
    bool present() const override { return present_; }

    // Puts an item in place without going through add(), e.g. one without an account.
    void insert(Item item);
    // Every add() and update() fails and changes nothing.
    void setRefuseWrites(bool refuse);
    // Like a locked desktop keyring that cannot prompt: contains() still sees the items, but
    // lookup() reads none and writes fail.
    void setLocked(bool locked);
    // Like a desktop without a Secret Service: every call fails and present() says so.
    void setAbsent(bool absent);

    std::vector<Item> items() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Item> items_;
    bool refuseWrites_ = false;
    bool locked_ = false;
    bool present_ = true;
};

}  // namespace tarvenix::testing
