#include "support/private_secret_service.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gio/gio.h>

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
    const std::string config = root + "/secrets-bus.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
           "<busconfig><type>session</type><listen>unix:dir="
        << root
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>";
    int addressPipe[2];
    if (pipe(addressPipe) != 0) return;
    bus_ = fork();
    if (bus_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(addressPipe[0]);
        const std::string print = "--print-address=" + std::to_string(addressPipe[1]);
        const std::string file = "--config-file=" + config;
        execlp("dbus-daemon", "dbus-daemon", "--nofork", print.c_str(), file.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(addressPipe[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(addressPipe[0], buffer, sizeof buffer)) > 0) {
        address_.append(buffer, static_cast<size_t>(n));
        if (address_.find('\n') != std::string::npos) break;
    }
    close(addressPipe[0]);
    if (auto newline = address_.find('\n'); newline != std::string::npos) address_.resize(newline);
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
    if (bus_ > 0) {
        kill(bus_, SIGTERM);
        waitpid(bus_, nullptr, 0);
    }
}

}  // namespace tarvenix::testing
