#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include <gio/gio.h>

namespace tarvenix::testing {

// A collection of its own on the Secret Service at `address`, holding one item with the
// attributes given, locked; deleted at the end. Made through the keyring daemon's own interface,
// which takes a password instead of a prompt.
class LockedCollection {
  public:
    LockedCollection(const std::string& address, const std::map<std::string, std::string>& item);
    ~LockedCollection();
    LockedCollection(const LockedCollection&) = delete;
    LockedCollection& operator=(const LockedCollection&) = delete;

    bool ready() const { return ready_; }

  private:
    GVariant* secrets(const char* path, const char* interface, const char* method,
                      GVariant* arguments, const char* replyType);

    GDBusConnection* bus_ = nullptr;
    std::string path_;
    bool ready_ = false;
};

// Watches every message on the bus at `address`, as dbus-monitor does, and counts the method
// calls it sees.
class BusMonitor {
  public:
    explicit BusMonitor(const std::string& address);
    ~BusMonitor();
    BusMonitor(const BusMonitor&) = delete;
    BusMonitor& operator=(const BusMonitor&) = delete;

    bool watching() const { return watching_; }
    // Method calls with this member name seen so far, to any destination.
    int calls(const std::string& member);
    // The connections that called a method of the Secret Service so far.
    std::set<std::string> callersOfSecrets();
    // Waits, at most a second, until `count` calls with this member name have been seen: the
    // monitor hears of a call a moment after the caller may have its answer.
    bool awaitCalls(const std::string& member, int count);

  private:
    static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer self);

    GDBusConnection* bus_ = nullptr;
    std::string secretsOwner_;
    bool watching_ = false;
    std::mutex mutex_;
    std::map<std::string, int> calls_;
    std::set<std::string> callersOfSecrets_;
};

}  // namespace tarvenix::testing
