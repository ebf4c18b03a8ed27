#include "support/secret_service_bus.h"

#include <chrono>
#include <thread>

namespace tarvenix::testing {

namespace {

GDBusConnection* connectTo(const std::string& address) {
    if (address.empty()) return nullptr;
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

void disconnect(GDBusConnection* bus) {
    if (!bus) return;
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

GVariant* bytes(const std::string& data) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data.data(), data.size(), 1);
}

}  // namespace

LockedCollection::LockedCollection(const std::string& address,
                                   const std::map<std::string, std::string>& item)
    : bus_(connectTo(address)) {
    if (!bus_) return;
    GVariant* opened =
        secrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
    if (!opened) return;
    GVariant* ignored = nullptr;
    const char* session = nullptr;
    g_variant_get(opened, "(v&o)", &ignored, &session);
    const std::string sessionPath = session;
    g_variant_unref(ignored);
    g_variant_unref(opened);
    auto secret = [&](const std::string& value) {
        return g_variant_new("(o@ay@ays)", sessionPath.c_str(), bytes(""), bytes(value),
                             "text/plain");
    };

    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string("locked"));
    GVariant* created = secrets(
        "/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "CreateWithMasterPassword",
        g_variant_new("(a{sv}@(oayays))", &properties, secret("locked")), "(o)");
    if (!created) return;
    const char* collection = nullptr;
    g_variant_get(created, "(&o)", &collection);
    path_ = collection;
    g_variant_unref(created);

    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    for (const auto& [name, value] : item) {
        g_variant_builder_add(&attributes, "{ss}", name.c_str(), value.c_str());
    }
    GVariantBuilder itemProperties;
    g_variant_builder_init(&itemProperties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&itemProperties, "{sv}", "org.freedesktop.Secret.Item.Label",
                          g_variant_new_string("locked item"));
    g_variant_builder_add(&itemProperties, "{sv}", "org.freedesktop.Secret.Item.Attributes",
                          g_variant_builder_end(&attributes));
    GVariant* stored =
        secrets(path_.c_str(), "org.freedesktop.Secret.Collection", "CreateItem",
                g_variant_new("(a{sv}@(oayays)b)", &itemProperties, secret("old"), FALSE), "(oo)");
    if (!stored) return;
    g_variant_unref(stored);

    const char* toLock[] = {path_.c_str()};
    GVariant* lockedReply =
        secrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                g_variant_new("(@ao)", g_variant_new_objv(toLock, 1)), "(aoo)");
    if (!lockedReply) return;
    g_variant_unref(lockedReply);
    ready_ = true;
}

LockedCollection::~LockedCollection() {
    if (!path_.empty()) {
        GVariant* deleted =
            secrets(path_.c_str(), "org.freedesktop.Secret.Collection", "Delete", nullptr, "(o)");
        if (deleted) g_variant_unref(deleted);
    }
    disconnect(bus_);
}

GVariant* LockedCollection::secrets(const char* path, const char* interface, const char* method,
                                    GVariant* arguments, const char* replyType) {
    return g_dbus_connection_call_sync(bus_, "org.freedesktop.secrets", path, interface, method,
                                       arguments, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                       5000, nullptr, nullptr);
}

BusMonitor::BusMonitor(const std::string& address) : bus_(connectTo(address)) {
    if (!bus_) return;
    // Calls go to the unique name of the service as often as to its well-known one.
    GVariant* owner = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (owner) {
        const char* name = nullptr;
        g_variant_get(owner, "(&s)", &name);
        secretsOwner_ = name;
        g_variant_unref(owner);
    }
    // The filter sees every message on GDBus's own thread, so no main loop has to run.
    g_dbus_connection_add_filter(bus_, &BusMonitor::filter, this, nullptr);
    const char* everything[] = {nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
        "BecomeMonitor", g_variant_new("(^asu)", everything, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, nullptr);
    if (!reply) return;
    g_variant_unref(reply);
    watching_ = true;
}

BusMonitor::~BusMonitor() { disconnect(bus_); }

GDBusMessage* BusMonitor::filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                 gpointer self) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return message;
    }
    auto* monitor = static_cast<BusMonitor*>(self);
    const char* member = g_dbus_message_get_member(message);
    const char* destination = g_dbus_message_get_destination(message);
    const char* sender = g_dbus_message_get_sender(message);
    {
        std::lock_guard lock(monitor->mutex_);
        if (member) ++monitor->calls_[member];
        if (destination && sender &&
            (std::string(destination) == "org.freedesktop.secrets" ||
             destination == monitor->secretsOwner_)) {
            monitor->callersOfSecrets_.insert(sender);
        }
    }
    // Dropped here: GDBus would answer a call it has no handler for, and a monitor that sends
    // anything is cut off by the bus.
    g_object_unref(message);
    return nullptr;
}

int BusMonitor::calls(const std::string& member) {
    std::lock_guard lock(mutex_);
    auto found = calls_.find(member);
    return found == calls_.end() ? 0 : found->second;
}

std::set<std::string> BusMonitor::callersOfSecrets() {
    std::lock_guard lock(mutex_);
    return callersOfSecrets_;
}

bool BusMonitor::awaitCalls(const std::string& member, int count) {
    for (int i = 0; i < 100; ++i) {
        if (calls(member) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace tarvenix::testing
