#include "platform/secret_service_keyring.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace tarvenix {
namespace {

constexpr const char* kSecretsBusName = "org.freedesktop.secrets";
constexpr const char* kSecretsPath = "/org/freedesktop/secrets";
constexpr const char* kSecretsInterface = "org.freedesktop.Secret.Service";

// Matching does not require the schema name, so items stored without one are found too.
const SecretSchema& genericSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.freedesktop.Secret.Generic";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return schema;
}

// libsecret's own service class always puts its proxy on the bus GLib picks for the session:
// its constructor adds that bus to whatever it is given, which conflicts with a connection of
// our own. This subclass keeps everything of the service but that constructor, so the proxy is
// built on the connection passed in.
void ownServiceClassInit(gpointer klass, gpointer) {
    G_OBJECT_CLASS(klass)->constructor =
        G_OBJECT_CLASS(g_type_class_peek(G_TYPE_DBUS_PROXY))->constructor;
}

GType ownServiceType() {
    static const GType type = [] {
        GTypeQuery parent;
        g_type_query(SECRET_TYPE_SERVICE, &parent);
        return g_type_register_static_simple(SECRET_TYPE_SERVICE, "TarvenixSecretService",
                                             parent.class_size, ownServiceClassInit,
                                             parent.instance_size, nullptr, GTypeFlags(0));
    }();
    return type;
}

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// Errors are only told apart from success; their texts may quote what was asked and are dropped.
class Error {
  public:
    Error() = default;
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    ~Error() { g_clear_error(&error_); }
    GError** out() {
        g_clear_error(&error_);
        return &error_;
    }

  private:
    GError* error_ = nullptr;
};

bool validUtf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Attribute values point into the strings, which outlive the table.
HashTablePtr attributes(const std::string& service, const std::string* account) {
    HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"),
                        const_cast<char*>(service.c_str()));
    if (account) {
        g_hash_table_insert(table.get(), const_cast<char*>("account"),
                            const_cast<char*>(account->c_str()));
    }
    return table;
}

HashTablePtr attributes(const KeyringAttributes& wanted) {
    HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& [name, value] : wanted) {
        g_hash_table_insert(table.get(), const_cast<char*>(name.c_str()),
                            const_cast<char*>(value.c_str()));
    }
    return table;
}

// An empty set would match every item of every program.
bool usable(const KeyringAttributes& wanted) {
    if (wanted.empty()) return false;
    return std::all_of(wanted.begin(), wanted.end(), [](const auto& attribute) {
        return validUtf8(attribute.first) && validUtf8(attribute.second);
    });
}

SecretValuePtr secretValue(const std::string& data) {
    // Text stays readable in keyring managers; anything else (a NUL byte included) is opaque.
    const char* type = g_utf8_validate(data.data(), static_cast<gssize>(data.size()), nullptr)
                           ? "text/plain"
                           : "application/octet-stream";
    return SecretValuePtr(secret_value_new(data.data(), static_cast<gssize>(data.size()), type));
}

std::string pathOf(SecretItem* item) { return g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)); }

// Several items can match; the oldest wins, then the label, then the object path in natural
// order (".../login/2" before ".../login/10"), so repeated reads agree.
bool comesFirst(SecretItem* a, SecretItem* b) {
    guint64 createdA = secret_item_get_created(a);
    guint64 createdB = secret_item_get_created(b);
    if (createdA != createdB) return createdA < createdB;
    std::unique_ptr<gchar, decltype(&g_free)> labelA(secret_item_get_label(a), g_free);
    std::unique_ptr<gchar, decltype(&g_free)> labelB(secret_item_get_label(b), g_free);
    int byLabel = g_strcmp0(labelA.get(), labelB.get());
    if (byLabel != 0) return byLabel < 0;
    std::string pathA = pathOf(a);
    std::string pathB = pathOf(b);
    if (pathA.size() != pathB.size()) return pathA.size() < pathB.size();
    return pathA < pathB;
}

// Cancels a call's work once its time is up, so a service that does not answer, or a prompt
// nobody answers, cannot hold it forever. The time can be extended once a prompt goes up.
class Deadline {
  public:
    Deadline(GCancellable* cancellable, std::chrono::milliseconds timeout)
        : until_(std::chrono::steady_clock::now() + timeout), thread_([this, cancellable] {
              std::unique_lock lock(mutex_);
              while (!finished_) {
                  if (done_.wait_until(lock, until_) == std::cv_status::timeout &&
                      std::chrono::steady_clock::now() >= until_ && !finished_) {
                      g_cancellable_cancel(cancellable);
                      return;
                  }
              }
          }) {}
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

    // From now on the call may take `timeout` more.
    void extend(std::chrono::milliseconds timeout) {
        {
            std::lock_guard lock(mutex_);
            until_ = std::max(until_, std::chrono::steady_clock::now() + timeout);
        }
        done_.notify_one();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::chrono::steady_clock::time_point until_;
    std::thread thread_;
};

// One call's connection to the Secret Service. libsecret's blocking calls run on the calling
// thread's default main context; a private one is pushed for the call so that nothing it queues
// lands in, or waits on, anybody else's context.
class Call {
  public:
    explicit Call(const SecretServiceKeyring::Options& options)
        : context_(g_main_context_new()),
          cancellable_(g_cancellable_new()),
          deadline_(cancellable_.get(), options.callTimeout),
          promptTimeout_(options.promptTimeout) {
        g_main_context_push_thread_default(context_);
        connect(options.busAddress);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call() {
        service_.reset();
        if (connection_) {
            g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
            connection_.reset();
        }
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    SecretService* service() const { return service_.get(); }
    GCancellable* cancellable() const { return cancellable_.get(); }

    // Every item matching the attributes, locked or not, first one first. Unlocks nothing.
    // Without a schema the attributes are not checked against one, so any names can be matched.
    std::vector<GObjectPtr<SecretItem>> search(GHashTable* attributes,
                                               const SecretSchema* schema = &genericSchema()) {
        std::vector<GObjectPtr<SecretItem>> items;
        Error error;
        GList* found = secret_service_search_sync(service(), schema, attributes, SECRET_SEARCH_ALL,
                                                  cancellable(), error.out());
        for (GList* l = found; l; l = l->next) items.emplace_back(SECRET_ITEM(l->data));
        g_list_free(found);
        std::sort(items.begin(), items.end(),
                  [](const auto& a, const auto& b) { return comesFirst(a.get(), b.get()); });
        return items;
    }

    // Unlocks the objects (items or collections) that are locked, when prompting is allowed.
    bool unlock(const std::vector<GDBusProxy*>& objects, bool mayPrompt) {
        if (objects.empty()) return true;
        if (!mayPrompt) return false;
        deadline_.extend(promptTimeout_);
        GList* list = nullptr;
        for (GDBusProxy* object : objects) list = g_list_prepend(list, object);
        Error error;
        GList* unlocked = nullptr;
        gint count =
            secret_service_unlock_sync(service(), list, cancellable(), &unlocked, error.out());
        g_list_free(list);
        g_list_free_full(unlocked, g_object_unref);
        return count == static_cast<gint>(objects.size());
    }

  private:
    void connect(const std::string& address) {
        if (address.empty()) return;
        Error error;
        connection_.reset(g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancellable(), error.out()));
        if (!connection_) return;
        service_.reset(static_cast<SecretService*>(
            g_initable_new(ownServiceType(), cancellable(), error.out(), "g-flags",
                           G_DBUS_PROXY_FLAGS_NONE, "g-connection", connection_.get(), "g-name",
                           kSecretsBusName, "g-object-path", kSecretsPath, "g-interface-name",
                           kSecretsInterface, "flags", SECRET_SERVICE_NONE, nullptr)));
    }

    GMainContext* context_;
    GObjectPtr<GCancellable> cancellable_;
    Deadline deadline_;
    std::chrono::milliseconds promptTimeout_;
    GObjectPtr<GDBusConnection> connection_;
    GObjectPtr<SecretService> service_;
};

std::string withoutAutolaunch(std::string_view address) {
    std::string kept;
    while (!address.empty()) {
        size_t end = address.find(';');
        std::string_view entry = address.substr(0, end);
        address = end == std::string_view::npos ? std::string_view() : address.substr(end + 1);
        if (entry.empty() || entry.substr(0, 11) == "autolaunch:") continue;
        if (!kept.empty()) kept += ';';
        kept += entry;
    }
    return kept;
}

bool isSocket(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool nonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

// The item's secret, unlocking it first when it is locked and prompting is allowed.
std::optional<std::string> secretOf(Call& call, SecretItem* item, bool mayPrompt) {
    if (secret_item_get_locked(item) && !call.unlock({G_DBUS_PROXY(item)}, mayPrompt)) {
        return std::nullopt;
    }
    Error error;
    if (!secret_item_load_secret_sync(item, call.cancellable(), error.out())) return std::nullopt;
    SecretValuePtr value(secret_item_get_secret(item));
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::string(bytes, length);
}

// Gives every item the secret; true when there was one and all took it.
bool replaceSecrets(Call& call, const std::vector<GObjectPtr<SecretItem>>& items,
                    const std::string& data, bool mayPrompt) {
    if (items.empty()) return false;
    std::vector<GDBusProxy*> locked;
    for (const auto& item : items) {
        if (secret_item_get_locked(item.get())) locked.push_back(G_DBUS_PROXY(item.get()));
    }
    if (!call.unlock(locked, mayPrompt)) return false;

    SecretValuePtr value = secretValue(data);
    bool all = true;
    for (const auto& item : items) {
        Error error;
        all =
            secret_item_set_secret_sync(item.get(), value.get(), call.cancellable(), error.out()) &&
            all;
    }
    return all;
}

}  // namespace

SecretServiceKeyring::Options SecretServiceKeyring::optionsFromEnvironment(
    const std::function<std::optional<std::string>(const char* name)>& lookup) {
    Options options;
    // An autolaunch entry would make GLib start a bus of its own that outlives the program.
    if (std::optional<std::string> address = lookup("DBUS_SESSION_BUS_ADDRESS")) {
        options.busAddress = withoutAutolaunch(*address);
    }
    std::optional<std::string> runtime = lookup("XDG_RUNTIME_DIR");
    if (options.busAddress.empty() && nonEmpty(runtime) && isSocket(*runtime + "/bus")) {
        std::unique_ptr<gchar, decltype(&g_free)> escaped(
            g_dbus_address_escape_value((*runtime + "/bus").c_str()), g_free);
        options.busAddress = std::string("unix:path=") + escaped.get();
    }
    options.mayPrompt = nonEmpty(lookup("DISPLAY")) || nonEmpty(lookup("WAYLAND_DISPLAY"));
    return options;
}

SecretServiceKeyring::Options SecretServiceKeyring::optionsFromEnvironment() {
    return optionsFromEnvironment([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

SecretServiceKeyring::SecretServiceKeyring() : SecretServiceKeyring(optionsFromEnvironment()) {}

SecretServiceKeyring::SecretServiceKeyring(const Options& options)
    : options_{withoutAutolaunch(options.busAddress), options.mayPrompt, options.callTimeout,
               options.promptTimeout} {}

std::optional<KeyringItem> SecretServiceKeyring::find(const std::string& service) {
    if (options_.busAddress.empty() || !validUtf8(service)) return std::nullopt;
    Call call(options_);
    if (!call.service()) return std::nullopt;

    HashTablePtr query = attributes(service, nullptr);
    std::vector<GObjectPtr<SecretItem>> items = call.search(query.get());
    if (items.empty()) return std::nullopt;
    SecretItem* item = items.front().get();
    std::optional<std::string> secret = secretOf(call, item, options_.mayPrompt);
    if (!secret) return std::nullopt;

    KeyringItem result;
    result.data = std::move(*secret);
    HashTablePtr stored(secret_item_get_attributes(item));
    if (stored) {
        auto* account = static_cast<const char*>(g_hash_table_lookup(stored.get(), "account"));
        if (account) result.account = account;
    }
    return result;
}

bool SecretServiceKeyring::update(const std::string& service, const std::string& account,
                                  const std::string& data) {
    if (options_.busAddress.empty() || !validUtf8(service) || !validUtf8(account)) return false;
    Call call(options_);
    if (!call.service()) return false;

    HashTablePtr query = attributes(service, &account);
    return replaceSecrets(call, call.search(query.get()), data, options_.mayPrompt);
}

bool SecretServiceKeyring::add(const std::string& service, const std::string& account,
                               const std::string& data) {
    if (options_.busAddress.empty() || !validUtf8(service) || !validUtf8(account)) return false;
    Call call(options_);
    if (!call.service()) return false;

    HashTablePtr query = attributes(service, &account);
    if (!call.search(query.get()).empty()) return false;

    Error error;
    GObjectPtr<SecretCollection> collection(
        secret_collection_for_alias_sync(call.service(), SECRET_COLLECTION_DEFAULT,
                                         SECRET_COLLECTION_NONE, call.cancellable(), error.out()));
    if (!collection) return false;
    if (secret_collection_get_locked(collection.get()) &&
        !call.unlock({G_DBUS_PROXY(collection.get())}, options_.mayPrompt)) {
        return false;
    }
    SecretValuePtr value = secretValue(data);
    GObjectPtr<SecretItem> created(secret_item_create_sync(
        collection.get(), &genericSchema(), query.get(), service.c_str(), value.get(),
        SECRET_ITEM_CREATE_NONE, call.cancellable(), error.out()));
    return created != nullptr;
}

bool SecretServiceKeyring::contains(const std::string& service) {
    if (options_.busAddress.empty() || !validUtf8(service)) return false;
    Call call(options_);
    if (!call.service()) return false;
    HashTablePtr query = attributes(service, nullptr);
    return !call.search(query.get()).empty();
}

bool SecretServiceKeyring::remove(const std::string& service, const std::string& account) {
    if (options_.busAddress.empty() || !validUtf8(service) || !validUtf8(account)) return false;
    Call call(options_);
    if (!call.service()) return false;
    HashTablePtr query = attributes(service, &account);
    bool removed = true;
    for (const GObjectPtr<SecretItem>& item : call.search(query.get())) {
        Error error;
        removed = secret_item_delete_sync(item.get(), call.cancellable(), error.out()) && removed;
    }
    return removed;
}

std::optional<std::string> SecretServiceKeyring::findMatching(const KeyringAttributes& wanted) {
    if (options_.busAddress.empty() || !usable(wanted)) return std::nullopt;
    Call call(options_);
    if (!call.service()) return std::nullopt;
    HashTablePtr query = attributes(wanted);
    std::vector<GObjectPtr<SecretItem>> items = call.search(query.get(), nullptr);
    if (items.empty()) return std::nullopt;
    return secretOf(call, items.front().get(), options_.mayPrompt);
}

bool SecretServiceKeyring::updateMatching(const KeyringAttributes& wanted,
                                          const std::string& data) {
    if (options_.busAddress.empty() || !usable(wanted)) return false;
    Call call(options_);
    if (!call.service()) return false;
    HashTablePtr query = attributes(wanted);
    return replaceSecrets(call, call.search(query.get(), nullptr), data, options_.mayPrompt);
}

bool SecretServiceKeyring::containsMatching(const KeyringAttributes& wanted) {
    if (options_.busAddress.empty() || !usable(wanted)) return false;
    Call call(options_);
    if (!call.service()) return false;
    HashTablePtr query = attributes(wanted);
    return !call.search(query.get(), nullptr).empty();
}

}  // namespace tarvenix
