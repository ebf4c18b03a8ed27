#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/keyring.h"

namespace tarvenix {

// The desktop keyring over the Secret Service D-Bus API (libsecret). Items use the generic schema
// with the two attributes "service" and "account", so other tools that store such items find ours
// and we find theirs; the *Matching operations reach items stored under other attributes. New items
// go to the default collection, labelled with the service name.
//
// Each call opens its own connection to the session bus address chosen at construction and drops
// it at the end: GLib never picks a bus by itself (so it cannot start one of its own), nothing
// outlives a call, and a keyring daemon that restarted is simply met anew. Calls share nothing,
// so they may run on any threads at once: a contains() from the UI thread never waits behind
// another thread's unlock prompt. A call that gets no answer within the call timeout is cancelled;
// while an unlock prompt is up, a person may be answering it, so the prompt timeout applies.
class SecretServiceKeyring final : public Keyring {
  public:
    struct Options {
        // D-Bus address of the session bus; empty when there is none, and every call fails at once.
        // Autolaunch entries are never used.
        std::string busAddress;
        // Whether a locked keyring may be unlocked, which can show a prompt on the desktop.
        bool mayPrompt = false;
        std::chrono::milliseconds callTimeout{std::chrono::seconds(5)};
        std::chrono::milliseconds promptTimeout{std::chrono::seconds(60)};
    };

    // Reads the environment through `lookup` (name → value, nullopt when unset). The bus is
    // DBUS_SESSION_BUS_ADDRESS without its autolaunch entries, else $XDG_RUNTIME_DIR/bus when that
    // is a socket. Prompting needs a display (DISPLAY or WAYLAND_DISPLAY).
    static Options optionsFromEnvironment(
        const std::function<std::optional<std::string>(const char* name)>& lookup);
    // The same over the process environment.
    static Options optionsFromEnvironment();

    // Reads the process environment once, now.
    SecretServiceKeyring();
    explicit SecretServiceKeyring(const Options& options);

    std::optional<KeyringItem> find(const std::string& service) override;
    // Replaces the secret of every item matching both; true when there was one and all took it.
    bool update(const std::string& service, const std::string& account,
                const std::string& data) override;
    // Fails when an item with this service and account exists already, locked or not.
    bool add(const std::string& service, const std::string& account,
             const std::string& data) override;
    bool contains(const std::string& service) override;
    bool remove(const std::string& service, const std::string& account) override;
    // Whether a session bus was found; the keyring daemon itself is met at the first call.
    bool present() const override { return !options_.busAddress.empty(); }

    // Matched on exactly the attributes given, whatever schema the items were stored with; an
    // empty set matches nothing.
    std::optional<std::string> findMatching(const KeyringAttributes& attributes) override;
    bool updateMatching(const KeyringAttributes& attributes, const std::string& data) override;
    bool containsMatching(const KeyringAttributes& attributes) override;

  private:
    const Options options_;
};

}  // namespace tarvenix
