#include "platform/secret_service_keyring.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "support/missing_part.h"
#include "support/private_message_bus.h"
#include "support/private_secret_service.h"
#include "support/secret_service_bus.h"
#include "support/shell_command.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

using testing::BusMonitor;
using testing::LockedCollection;
using testing::PrivateMessageBus;
using testing::PrivateSecretService;
using testing::runShellCommand;
using testing::ShellResult;
using testing::TempHome;

// Names made here hold only [A-Za-z0-9.-], so they can go into a command line as they are.
std::string uniqueService(const std::string& what) {
    static int counter = 0;
    return "tarvenix-test." + std::to_string(getpid()) + "." + std::to_string(++counter) + "." +
           what;
}

SecretServiceKeyring::Options withoutPrompts() {
    SecretServiceKeyring::Options options = SecretServiceKeyring::optionsFromEnvironment();
    options.mayPrompt = false;
    return options;
}

// Plain D-Bus calls to the session bus, to look at the keyring from outside the code under test.
class SessionBus {
  public:
    SessionBus() {
        std::string address = withoutPrompts().busAddress;
        if (address.empty()) return;
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }
    ~SessionBus() {
        if (!bus_) return;
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
    }
    bool connected() const { return bus_ != nullptr; }

    // The reply, or null; the caller unrefs it.
    GVariant* call(const char* destination, const char* path, const char* interface,
                   const char* method, GVariant* arguments, const char* replyType) {
        return g_dbus_connection_call_sync(bus_, destination, path, interface, method, arguments,
                                           G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 5000,
                                           nullptr, nullptr);
    }
    bool secretsOwned() {
        GVariant* reply =
            call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), "(b)");
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        return owned;
    }
    std::string defaultCollection() {
        GVariant* reply = secrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                                  "ReadAlias", g_variant_new("(s)", "default"), "(o)");
        std::string path;
        if (reply) {
            const char* value = nullptr;
            g_variant_get(reply, "(&o)", &value);
            path = value;
            g_variant_unref(reply);
        }
        return path;
    }
    // Object paths of every item of the service, unlocked or locked.
    std::vector<std::string> itemsOf(const std::string& service) {
        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        g_variant_builder_add(&attributes, "{ss}", "service", service.c_str());
        GVariant* reply = secrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                                  "SearchItems", g_variant_new("(a{ss})", &attributes), "(aoao)");
        std::vector<std::string> paths;
        if (!reply) return paths;
        GVariantIter* unlocked = nullptr;
        GVariantIter* locked = nullptr;
        g_variant_get(reply, "(aoao)", &unlocked, &locked);
        for (GVariantIter* iter : {unlocked, locked}) {
            const char* path = nullptr;
            while (g_variant_iter_next(iter, "&o", &path)) paths.emplace_back(path);
            g_variant_iter_free(iter);
        }
        g_variant_unref(reply);
        return paths;
    }
    std::string labelOf(const std::string& item) {
        GVariant* reply =
            secrets(item.c_str(), "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.freedesktop.Secret.Item", "Label"), "(v)");
        std::string label;
        if (reply) {
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
                label = g_variant_get_string(value, nullptr);
            }
            g_variant_unref(value);
            g_variant_unref(reply);
        }
        return label;
    }

  private:
    GVariant* secrets(const char* path, const char* interface, const char* method,
                      GVariant* arguments, const char* replyType) {
        return call("org.freedesktop.secrets", path, interface, method, arguments, replyType);
    }

    GDBusConnection* bus_ = nullptr;
};

// Why the tests against the daemon cannot run, or empty when they can. Writing to a keyring is
// only done beside the throw-away one of scripts/with-secret-service.sh.
std::string whyNoSecretService() {
    const char* marker = std::getenv("TARVENIX_TEST_SECRET_SERVICE");
    if (!marker || std::string(marker) != "1") {
        return "not run under scripts/with-secret-service.sh; a real keyring is never touched";
    }
    SessionBus bus;
    if (!bus.connected()) return "cannot reach the D-Bus session bus";
    if (!bus.secretsOwned()) return "no Secret Service on the session bus";
    if (bus.defaultCollection().size() <= 1) return "the Secret Service has no default collection";
    return "";
}

class SecretServiceKeyringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string why = whyNoSecretService(); !why.empty()) TARVENIX_SKIP_MISSING_PART(why);
    }

    static void storeWithTool(const std::string& service, const std::string& account,
                              const std::string& data, const std::string& label = "tool") {
        // secret-tool reads the whole of a piped stdin; an empty secret cannot be piped.
        ASSERT_FALSE(data.empty());
        ShellResult stored = runShellCommand(
            "secret-tool store --label=" + label + " service " + service + " account " + account,
            data);
        ASSERT_EQ(stored.status, 0);
    }

    SecretServiceKeyring keyring{withoutPrompts()};
};

TEST_F(SecretServiceKeyringTest, AddFindUpdateContains) {
    const std::string service = uniqueService("round-trip");
    EXPECT_FALSE(keyring.contains(serviceItem(service)));
    EXPECT_FALSE(keyring.find(serviceItem(service)));
    EXPECT_FALSE(keyring.update(serviceItem(service, "oauth"), "never")) << "update never creates";
    EXPECT_FALSE(keyring.contains(serviceItem(service)));

    ASSERT_TRUE(keyring.add(serviceItem(service, "oauth"), "{\"v\":1}"));
    EXPECT_TRUE(keyring.contains(serviceItem(service)));
    auto item = keyring.find(serviceItem(service));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->account, "oauth");
    EXPECT_EQ(item->data, "{\"v\":1}");

    EXPECT_FALSE(keyring.add(serviceItem(service, "oauth"), "{\"v\":2}"))
        << "a second item is refused";
    EXPECT_FALSE(keyring.update(serviceItem(service, "someone"), "{\"v\":3}"));
    EXPECT_TRUE(keyring.update(serviceItem(service, "oauth"), "{\"v\":4}"));
    item = keyring.find(serviceItem(service));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, "{\"v\":4}");

    // One item, in the default collection, labelled with its service.
    SessionBus bus;
    std::vector<std::string> paths = bus.itemsOf(service);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].rfind(bus.defaultCollection() + "/", 0), 0u) << paths[0];
    EXPECT_EQ(bus.labelOf(paths[0]), service);

    EXPECT_TRUE(keyring.remove(serviceItem(service, "someone")))
        << "nothing of that account is left";
    EXPECT_TRUE(keyring.contains(serviceItem(service)));
    EXPECT_TRUE(keyring.remove(serviceItem(service, "oauth")));
    EXPECT_FALSE(keyring.contains(serviceItem(service)));
}

TEST_F(SecretServiceKeyringTest, UsesOnlyTheBusItWasGiven) {
    // Were any call to go to the bus GLib picks for the session, it would find nothing there.
    const std::string service = uniqueService("own-bus");
    const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(given, nullptr);
    const std::string realBus = given;
    ASSERT_EQ(setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvenix-bus", 1), 0);
    bool added = keyring.add(serviceItem(service, "oauth"), "own");
    auto item = keyring.find(serviceItem(service));
    bool updated = keyring.update(serviceItem(service, "oauth"), "own again");
    bool seen = keyring.contains(serviceItem(service));
    setenv("DBUS_SESSION_BUS_ADDRESS", realBus.c_str(), 1);

    EXPECT_TRUE(added);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, "own");
    EXPECT_TRUE(updated);
    EXPECT_TRUE(seen);
}

TEST_F(SecretServiceKeyringTest, ReadsWhatTheCommandLineToolStoredAndUpdatesIt) {
    const std::string service = uniqueService("from-tool");
    storeWithTool(service, "someone@example.com", "{\"from\":\"tool\"}");

    EXPECT_TRUE(keyring.contains(serviceItem(service)));
    auto item = keyring.find(serviceItem(service));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->account, "someone@example.com");
    EXPECT_EQ(item->data, "{\"from\":\"tool\"}");

    ASSERT_TRUE(keyring.update(serviceItem(service, "someone@example.com"), "{\"from\":\"us\"}"));
    ShellResult lookup =
        runShellCommand("secret-tool lookup service " + service + " account someone@example.com");
    EXPECT_EQ(lookup.status, 0);
    EXPECT_EQ(lookup.out, "{\"from\":\"us\"}");
}

TEST_F(SecretServiceKeyringTest, WhatWeAddTheCommandLineToolFinds) {
    const std::string service = uniqueService("to-tool");
    ASSERT_TRUE(keyring.add(serviceItem(service, "oauth"), "{\"to\":\"tool\"}"));
    ShellResult lookup =
        runShellCommand("secret-tool lookup service " + service + " account oauth");
    EXPECT_EQ(lookup.status, 0);
    EXPECT_EQ(lookup.out, "{\"to\":\"tool\"}");
}

TEST_F(SecretServiceKeyringTest, AnItemWithoutAccountReadsAsEmptyAccount) {
    const std::string service = uniqueService("no-account");
    ASSERT_EQ(runShellCommand("secret-tool store --label=tool service " + service, "bytes").status,
              0);
    auto item = keyring.find(serviceItem(service));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->account, "");
    EXPECT_EQ(item->data, "bytes");
}

TEST_F(SecretServiceKeyringTest, SecretBytesComeBackUnchanged) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
    const std::map<std::string, std::string> cases = {
        {"empty", ""},
        {"nul-inside", std::string("a\0b\0", 4)},
        {"every-byte", everyByte},
        {"invalid-utf8", "\xff\xfe\x80"},
        {"utf8-text", "se\xc3\xb1or \xe2\x80\x94 \xe2\x86\xbb"},
        {"trailing-newline", "{}\n"},
        {"large", std::string(256 * 1024, 'x')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string service = uniqueService(name);
        ASSERT_TRUE(keyring.add(serviceItem(service, "oauth"), bytes));
        auto item = keyring.find(serviceItem(service));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->data, bytes);

        const std::string changed = bytes + std::string("\0!", 2);
        ASSERT_TRUE(keyring.update(serviceItem(service, "oauth"), changed));
        item = keyring.find(serviceItem(service));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->data, changed);
    }
}

TEST_F(SecretServiceKeyringTest, SeveralItemsOfOneServiceGiveTheOldestEveryTime) {
    const std::string service = uniqueService("several");
    storeWithTool(service, "first", "1", "same");
    storeWithTool(service, "second", "2", "same");
    ASSERT_TRUE(keyring.add(serviceItem(service, "third"), "3"));
    for (int i = 0; i < 3; ++i) {
        auto item = keyring.find(serviceItem(service));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->account, "first");
        EXPECT_EQ(item->data, "1");
    }
}

TEST_F(SecretServiceKeyringTest, ALockedItemIsSeenButNeitherReadNorWritten) {
    const std::string service = uniqueService("locked");
    SessionBus bus;
    LockedCollection locked(withoutPrompts().busAddress, {{"service", service}, {"account", "me"}});
    ASSERT_TRUE(locked.ready());

    // Where an unlock may be asked for, nobody can answer here: no display, no prompter.
    for (bool mayPrompt : {false, true}) {
        SCOPED_TRACE(mayPrompt ? "may prompt" : "may not prompt");
        SecretServiceKeyring::Options options = withoutPrompts();
        options.mayPrompt = mayPrompt;
        options.callTimeout = std::chrono::seconds(10);
        options.promptTimeout = std::chrono::seconds(10);
        SecretServiceKeyring lockedKeyring(options);
        EXPECT_TRUE(lockedKeyring.contains(serviceItem(service)));
        EXPECT_EQ(lockedKeyring.lookup(serviceItem(service)).state, KeyringLookup::State::locked);
        EXPECT_EQ(lockedKeyring.lookup({{"account", "me"}, {"service", service}}).state,
                  KeyringLookup::State::locked);
        EXPECT_EQ(lockedKeyring.lookup(serviceItem(service + ".other")).state,
                  KeyringLookup::State::missing);
        EXPECT_FALSE(lockedKeyring.find(serviceItem(service)));
        EXPECT_FALSE(lockedKeyring.update(serviceItem(service, "me"), "new"));
        EXPECT_FALSE(lockedKeyring.add(serviceItem(service, "me"), "new"))
            << "would be a second item";
        EXPECT_FALSE(lockedKeyring.remove(serviceItem(service, "me")));
    }
    EXPECT_EQ(bus.itemsOf(service).size(), 1u);
}

TEST_F(SecretServiceKeyringTest, OneKeyringServesSeveralThreadsAtOnce) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 4;
    std::vector<std::string> services;
    for (int t = 0; t < kThreads; ++t) services.push_back(uniqueService("thread"));
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string& service = services[t];
            if (!keyring.add(serviceItem(service, "oauth"), "0")) failures[t] += "add; ";
            for (int round = 1; round <= kRounds; ++round) {
                const std::string data = std::to_string(t) + ":" + std::to_string(round);
                if (!keyring.update(serviceItem(service, "oauth"), data)) failures[t] += "update; ";
                if (!keyring.contains(serviceItem(service))) failures[t] += "contains; ";
                auto item = keyring.find(serviceItem(service));
                if (!item || item->data != data) failures[t] += "find; ";
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

// A Secret Service on a bus of its own, watched from outside, so every call seen is the test's.
class WatchedSecretService : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(service.ready()) << "gnome-keyring-daemon did not come up";
        ASSERT_TRUE(monitor.watching());
    }

    TempHome home;
    PrivateSecretService service{home};
    BusMonitor monitor{service.address()};
};

TEST_F(WatchedSecretService, ManyCallsFromManyThreadsShareOneConnection) {
    LockedCollection locked(service.address(), {{"service", "locked"}, {"account", "me"}});
    ASSERT_TRUE(locked.ready());
    const std::set<std::string> before = monitor.callersOfSecrets();
    const int hellosBefore = monitor.calls("Hello");
    SecretServiceKeyring keyring({service.address(), false});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&keyring] {
            for (int round = 0; round < 5; ++round) {
                keyring.find(serviceItem("Tarvenix.claude-oauth"));
                keyring.contains(serviceItem("locked"));
                keyring.lookup(serviceItem("locked"));
                keyring.find({{"service", "Codex Auth"}, {"username", "cli|0"}});
                keyring.contains({{"service", "locked"}});
                keyring.update(serviceItem("locked", "me"), "new");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    monitor.awaitCalls("SearchItems", 4 * 5 * 6);

    std::set<std::string> callers = monitor.callersOfSecrets();
    for (const std::string& earlier : before) callers.erase(earlier);
    EXPECT_EQ(callers.size(), 1u);
    EXPECT_EQ(monitor.calls("Hello") - hellosBefore, 1);
    // One search per look-up, and no proxy per item: no match rule, no property load.
    EXPECT_EQ(monitor.calls("SearchItems"), 4 * 5 * 6);
    EXPECT_EQ(monitor.calls("AddMatch"), 1) << "the service's owner only";
    EXPECT_EQ(monitor.calls("GetAll"), 0);
}

// Nobody can answer a prompt on this bus: gnome-keyring dismisses each one at once.
TEST_F(WatchedSecretService, APromptIsAskedForOnlyOncePerWindow) {
    LockedCollection locked(service.address(), {{"service", "locked"}, {"account", "me"}});
    ASSERT_TRUE(locked.ready());
    struct Step {
        const char* name;
        bool mayPrompt;
        bool openWindow;
        int lookups;
        int promptsAfter;
    };
    SecretServiceKeyring prompting(
        {service.address(), true, std::chrono::seconds(5), std::chrono::seconds(5)});
    SecretServiceKeyring::PromptWindow window;
    const std::vector<Step> steps = {
        {"no window yet", true, false, 2, 0},
        {"a window: one prompt, dismissed", true, true, 3, 1},
        {"a new window: one more", true, true, 2, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.openWindow) window = prompting.openPromptWindow();
        for (int i = 0; i < step.lookups; ++i) {
            EXPECT_EQ(prompting.lookup(serviceItem("locked")).state, KeyringLookup::State::locked);
            EXPECT_FALSE(prompting.update(serviceItem("locked", "me"), "new"));
        }
        monitor.awaitCalls("Prompt", step.promptsAfter);
        EXPECT_EQ(monitor.calls("Prompt"), step.promptsAfter);
    }
    window.reset();
    EXPECT_EQ(prompting.lookup(serviceItem("locked")).state, KeyringLookup::State::locked);

    // A keyring that may never prompt asks for nothing, window or not.
    SecretServiceKeyring headless({service.address(), false});
    SecretServiceKeyring::PromptWindow ignored = headless.openPromptWindow();
    EXPECT_EQ(headless.lookup(serviceItem("locked")).state, KeyringLookup::State::locked);
    EXPECT_FALSE(headless.update(serviceItem("locked", "me"), "new"));
    EXPECT_EQ(monitor.calls("Prompt"), 2);
    EXPECT_EQ(monitor.calls("Unlock"), 2);
}

// A unix socket that nobody listens on.
class DeadSocket {
  public:
    explicit DeadSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~DeadSocket() { close(fd_); }
    bool bound() const { return bound_; }

  private:
    int fd_;
    bool bound_ = false;
};

TEST(SecretServiceKeyringUnreachable, ReadsNothingAndWritesNothing) {
    TempHome home;
    DeadSocket dead((home.path() / "dead").string());
    ASSERT_TRUE(dead.bound());
    home.write("not-a-socket", "x");
    // A bus of its own that nothing can be started on, so no Secret Service is on it.
    PrivateMessageBus emptyBus(home.path());
    ASSERT_FALSE(emptyBus.address().empty()) << "dbus-daemon did not start";

    const std::map<std::string, std::string> addresses = {
        {"no bus at all", ""},
        {"no such socket", "unix:path=" + (home.path() / "missing").string()},
        {"nobody listening", "unix:path=" + (home.path() / "dead").string()},
        {"a plain file", "unix:path=" + (home.path() / "not-a-socket").string()},
        {"not an address", "nonsense"},
        {"a bus without a Secret Service", emptyBus.address()},
    };
    for (const auto& [name, address] : addresses) {
        SCOPED_TRACE(name);
        SecretServiceKeyring keyring({address, false, std::chrono::seconds(60)});
        EXPECT_FALSE(keyring.find(serviceItem("Tarvenix.claude-oauth")));
        EXPECT_FALSE(keyring.contains(serviceItem("Tarvenix.claude-oauth")));
        EXPECT_FALSE(keyring.update(serviceItem("Tarvenix.claude-oauth", "oauth"), "{}"));
        EXPECT_FALSE(keyring.add(serviceItem("Tarvenix.claude-oauth", "oauth"), "{}"));
    }
}

TEST(SecretServiceKeyringOptions, ComeFromTheEnvironmentWithoutAutolaunch) {
    TempHome home;
    std::filesystem::create_directory(home.path() / "with-bus");
    std::filesystem::create_directory(home.path() / "with file");
    DeadSocket socket((home.path() / "with-bus" / "bus").string());
    ASSERT_TRUE(socket.bound());
    home.write("with file/bus", "x");
    const std::string runtimeBus = "unix:path=" + (home.path() / "with-bus" / "bus").string();

    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string busAddress;
        bool mayPrompt;
    };
    const std::string withBus = (home.path() / "with-bus").string();
    const std::vector<Case> cases = {
        {"address as given", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/a"}}, "unix:path=/a", false},
        {"address wins over the runtime bus",
         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/a"}, {"XDG_RUNTIME_DIR", withBus}},
         "unix:path=/a",
         false},
        {"autolaunch entries dropped",
         {{"DBUS_SESSION_BUS_ADDRESS", "autolaunch:;unix:path=/a;autolaunch:scope=x"}},
         "unix:path=/a",
         false},
        {"only autolaunch, no runtime bus",
         {{"DBUS_SESSION_BUS_ADDRESS", "autolaunch:"}},
         "",
         false},
        {"only autolaunch, runtime bus",
         {{"DBUS_SESSION_BUS_ADDRESS", "autolaunch:"}, {"XDG_RUNTIME_DIR", withBus}},
         runtimeBus,
         false},
        {"unset, runtime bus", {{"XDG_RUNTIME_DIR", withBus}}, runtimeBus, false},
        {"empty, runtime bus",
         {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", withBus}},
         runtimeBus,
         false},
        {"runtime bus is a plain file",
         {{"XDG_RUNTIME_DIR", (home.path() / "with file").string()}},
         "",
         false},
        {"nothing, display set", {{"DISPLAY", ":0"}}, "", true},
        {"wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, "", true},
        {"empty displays", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = SecretServiceKeyring::optionsFromEnvironment(
            [&](const char* name) -> std::optional<std::string> {
                auto it = c.environment.find(name);
                if (it == c.environment.end()) return std::nullopt;
                return it->second;
            });
        EXPECT_EQ(options.busAddress, c.busAddress);
        EXPECT_EQ(options.mayPrompt, c.mayPrompt);
    }
}

}  // namespace
}  // namespace tarvenix
