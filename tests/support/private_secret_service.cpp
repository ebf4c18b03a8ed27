#include "support/private_secret_service.h"

#include <chrono>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gio/gio.h>

#include "support/private_message_bus.h"
#include "support/temp_home.h"

namespace tarvenix::testing {

namespace {

bool secretsOwned(const std::string& address) {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    bool owned = false;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return owned;
}

}  // namespace

PrivateSecretService::PrivateSecretService(const TempHome& home) {
    const std::string root = home.path().string();
    bus_ = std::make_unique<PrivateMessageBus>(home.path());
    address_ = bus_->address();
    if (address_.empty()) return;

    int passwordPipe[2];
    if (pipe(passwordPipe) != 0) return;
    daemon_ = fork();
    if (daemon_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(passwordPipe[0], 0);
        close(passwordPipe[0]);
        close(passwordPipe[1]);
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/keyring-data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/keyring-config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock",
               "--components=secrets", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(passwordPipe[0]);
    const std::string password = "throw-away";
    (void)!write(passwordPipe[1], password.data(), password.size());
    close(passwordPipe[1]);
    for (int i = 0; i < 100 && !ready_; ++i) {
        ready_ = secretsOwned(address_);
        if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void PrivateSecretService::stop() {
    if (daemon_ > 0 && kill(daemon_, SIGSTOP) == 0) stopped_ = true;
}

PrivateSecretService::~PrivateSecretService() {
    if (daemon_ > 0) {
        if (stopped_) kill(daemon_, SIGCONT);
        kill(daemon_, SIGTERM);
        waitpid(daemon_, nullptr, 0);
    }
}

}  // namespace tarvenix::testing
