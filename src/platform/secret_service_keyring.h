#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyring.h"

namespace tarvenix {

// The desktop keyring over the Secret Service D-Bus API (libsecret). Our items carry the generic
// schema's two attributes "service" and "account", so other tools that store such items find ours
// and we find theirs; items stored under other attributes are matched the same way. New items go
// to the default collection, labelled with the service name.
//
// One connection to the session bus address chosen at construction is opened by the first call
// and shared by every later call, from any thread; GLib never picks a bus by itself, so it cannot
// start one of its own. A call that fails on the connection drops it and the next call opens a
// new one, so a keyring daemon that restarted is simply met anew. A call that gets no answer
// within the call timeout fails.
//
// Searches never unlock anything: a locked item is told apart from a missing one. Unlocking, which
// shows the desktop's prompt, happens only where the options allow prompts at all, only while a
// prompt window is open, and at most once per window; a call that needs an unlock while another
// thread's prompt is up waits for its outcome. While a prompt is up a person may be answering it,
// so the prompt timeout applies instead.
class SecretServiceKeyring final : public Keyring {
  public:
    struct Options {
        // D-Bus address of the session bus; empty when there is none, and every call fails at once.
        // Autolaunch entries are never used.
        std::string busAddress;
        // Whether this program may ever ask to unlock a locked keyring, in a prompt window.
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
    ~SecretServiceKeyring() override;
    SecretServiceKeyring(const SecretServiceKeyring&) = delete;
    SecretServiceKeyring& operator=(const SecretServiceKeyring&) = delete;

    // While the handle (or a copy of it) lives, one call that meets a locked item may ask to
    // unlock it. The handle must not outlive the keyring.
    using PromptWindow = std::shared_ptr<void>;
    PromptWindow openPromptWindow();

    // Matched on exactly the attributes given, whatever schema the items were stored with.
    KeyringLookup lookup(const KeyringAttributes& attributes) override;
    bool contains(const KeyringAttributes& attributes) override;
    bool update(const KeyringAttributes& attributes, const std::string& data) override;
    bool add(const KeyringAttributes& attributes, const std::string& data) override;
    // A locked item is left as it is: deleting it would need an unlock.
    bool remove(const KeyringAttributes& attributes) override;
    // Whether a session bus was found; the keyring daemon itself is met at the first call.
    bool present() const override { return !options_.busAddress.empty(); }

  private:
    class Link;
    struct Search;

    // The shared connection, opened when there is none; null when the bus cannot be reached.
    std::shared_ptr<Link> link();
    // Drops the connection a call failed on, unless another call has replaced it already.
    void forget(const std::shared_ptr<Link>& failed);

    // Every item matching the attributes, locked or not, first one first. Unlocks nothing.
    Search search(const KeyringAttributes& attributes);
    KeyringLookup lookupIn(const Search& search);
    bool replaceSecrets(const Search& search, const std::string& data);
    // Unlocks the objects (items, or one collection), when a prompt may be shown now.
    bool unlock(Link& link, const std::vector<std::string>& paths, const char* interface);
    void closePromptWindow();

    const Options options_;
    std::mutex linkMutex_;
    std::shared_ptr<Link> link_;
    std::mutex promptMutex_;  // held while a prompt is up
    int openWindows_ = 0;
    std::uint64_t window_ = 0;      // counts the windows opened
    std::uint64_t promptedIn_ = 0;  // the window whose one prompt was shown
};

}  // namespace tarvenix
