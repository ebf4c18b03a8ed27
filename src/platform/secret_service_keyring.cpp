#include "platform/secret_service_keyring.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include <gio/gio.h>
// The calls by object path, which make no proxy per item, sit behind this switch; they have kept
// their form since libsecret 0.18.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "platform/base_folders.h"

namespace tarvenix {
namespace {

constexpr const char* kSecretsBusName = "org.freedesktop.secrets";
constexpr const char* kSecretsPath = "/org/freedesktop/secrets";
constexpr const char* kSecretsInterface = "org.freedesktop.Secret.Service";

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

// Attribute values point into the map, which outlives the table.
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

// What a keyring manager shows for a new item: its service, as other tools label theirs.
std::string labelOf(const KeyringAttributes& wanted) {
    const auto service = wanted.find("service");
    return service != wanted.end() ? service->second : wanted.begin()->second;
}

SecretValuePtr secretValue(const std::string& data) {
    // Text stays readable in keyring managers; anything else (a NUL byte included) is opaque.
    const char* type = g_utf8_validate(data.data(), static_cast<gssize>(data.size()), nullptr)
                           ? "text/plain"
                           : "application/octet-stream";
    return SecretValuePtr(secret_value_new(data.data(), static_cast<gssize>(data.size()), type));
}

// Cancels work that GLib gives no timeout of its own (opening a connection, creating an item,
// an unlock prompt nobody answers) once its time is up, so it cannot hold a call forever.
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

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::chrono::steady_clock::time_point until_;
    std::thread thread_;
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

bool isSocket(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool nonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

int milliseconds(std::chrono::milliseconds timeout) {
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), G_MAXINT));
}

struct StrvFree {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
using StrvPtr = std::unique_ptr<gchar*, StrvFree>;

struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// What orders several matching items: the oldest wins, then the label, then the object path in
// natural order (".../login/2" before ".../login/10"), so repeated reads agree.
struct ItemOrder {
    guint64 created = 0;
    std::string label;
    std::string path;
};

bool comesFirst(const ItemOrder& a, const ItemOrder& b) {
    if (a.created != b.created) return a.created < b.created;
    if (a.label != b.label) return a.label < b.label;
    if (a.path.size() != b.path.size()) return a.path.size() < b.path.size();
    return a.path < b.path;
}

}  // namespace

// The connection to the session bus and the Secret Service proxy on it, made once and shared.
// The proxy loads no properties and follows none of the service's signals: all it queues on the
// context it was made in, which nobody runs, is word of a new owner of the service's name, and
// that goes with the link. Every call it makes carries the call timeout.
class SecretServiceKeyring::Link {
  public:
    static std::shared_ptr<Link> open(const Options& options) {
        auto link = std::shared_ptr<Link>(new Link(options.callTimeout));
        GObjectPtr<GCancellable> cancellable(g_cancellable_new());
        Deadline deadline(cancellable.get(), options.callTimeout);
        g_main_context_push_thread_default(link->context_);
        Error error;
        link->connection_.reset(g_dbus_connection_new_for_address_sync(
            options.busAddress.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancellable.get(), error.out()));
        if (link->connection_) {
            link->service_.reset(static_cast<SecretService*>(
                g_initable_new(ownServiceType(), cancellable.get(), error.out(), "g-flags",
                               G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES |
                                   G_DBUS_PROXY_FLAGS_DO_NOT_CONNECT_SIGNALS,
                               "g-connection", link->connection_.get(), "g-name", kSecretsBusName,
                               "g-object-path", kSecretsPath, "g-interface-name", kSecretsInterface,
                               "flags", SECRET_SERVICE_NONE, nullptr)));
        }
        g_main_context_pop_thread_default(link->context_);
        if (!link->service_) return nullptr;
        g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(link->service_.get()),
                                         milliseconds(options.callTimeout));
        return link;
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link() {
        service_.reset();
        if (connection_) {
            g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
            connection_.reset();
        }
        // Whatever the proxy queued for the context it was made in goes with it.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_unref(context_);
    }

    SecretService* service() const { return service_.get(); }

    // A method of an object of the Secret Service; null when it failed.
    VariantPtr call(const std::string& path, const char* interface, const char* method,
                    GVariant* arguments, const char* replyType) const {
        Error error;
        return VariantPtr(g_dbus_connection_call_sync(
            connection_.get(), kSecretsBusName, path.c_str(), interface, method, arguments,
            G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, timeout_, nullptr, error.out()));
    }

    // One property of an object; null when it could not be read.
    VariantPtr property(const std::string& path, const char* interface, const char* name) const {
        VariantPtr reply =
            call(path, kPropertiesInterface, "Get", g_variant_new("(ss)", interface, name), "(v)");
        if (!reply) return nullptr;
        GVariant* value = nullptr;
        g_variant_get(reply.get(), "(v)", &value);
        return VariantPtr(value);
    }

    // Whether the object is locked; a locked one when that cannot be told.
    bool locked(const std::string& path, const char* interface) const {
        VariantPtr value = property(path, interface, "Locked");
        return !value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) ||
               g_variant_get_boolean(value.get());
    }

  private:
    explicit Link(std::chrono::milliseconds timeout)
        : context_(g_main_context_new()), timeout_(milliseconds(timeout)) {}

    GMainContext* context_;
    int timeout_;
    GObjectPtr<GDBusConnection> connection_;
    GObjectPtr<SecretService> service_;
};

struct SecretServiceKeyring::Search {
    struct Item {
        std::string path;
        bool locked = false;
    };
    std::shared_ptr<Link> link;  // null when the search could not be made
    std::vector<Item> items;
};

namespace {

std::string textMember(GVariant* properties, const char* name) {
    const char* text = nullptr;
    if (!g_variant_lookup(properties, name, "&s", &text)) return {};
    return text;
}

}  // namespace

SecretServiceKeyring::Options SecretServiceKeyring::optionsFromEnvironment(
    const std::function<std::optional<std::string>(const char* name)>& lookup) {
    Options options;
    // An autolaunch entry would make GLib start a bus of its own that outlives the program.
    if (std::optional<std::string> address = lookup("DBUS_SESSION_BUS_ADDRESS")) {
        options.busAddress = withoutAutolaunch(*address);
    }
    const std::optional<std::string> runtimeValue = lookup(BaseFolders::kRuntimeVariable);
    const std::optional<std::filesystem::path> runtime = BaseFolders::runtimeHome(runtimeValue);
    if (options.busAddress.empty() && runtime && isSocket(*runtime / "bus")) {
        std::unique_ptr<gchar, decltype(&g_free)> escaped(
            g_dbus_address_escape_value((*runtime / "bus").c_str()), g_free);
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

SecretServiceKeyring::~SecretServiceKeyring() = default;

SecretServiceKeyring::PromptWindow SecretServiceKeyring::openPromptWindow() {
    {
        std::lock_guard lock(promptMutex_);
        ++openWindows_;
        ++window_;
    }
    return PromptWindow(this, [](void* keyring) {
        static_cast<SecretServiceKeyring*>(keyring)->closePromptWindow();
    });
}

void SecretServiceKeyring::closePromptWindow() {
    std::lock_guard lock(promptMutex_);
    --openWindows_;
}

std::shared_ptr<SecretServiceKeyring::Link> SecretServiceKeyring::link() {
    if (options_.busAddress.empty()) return nullptr;
    std::lock_guard lock(linkMutex_);
    if (!link_) link_ = Link::open(options_);
    return link_;
}

void SecretServiceKeyring::forget(const std::shared_ptr<Link>& failed) {
    std::lock_guard lock(linkMutex_);
    if (link_ == failed) link_.reset();
}

SecretServiceKeyring::Search SecretServiceKeyring::search(const KeyringAttributes& wanted) {
    Search found;
    std::shared_ptr<Link> shared = link();
    if (!shared) return found;
    HashTablePtr query = attributes(wanted);
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    Error error;
    // Without a schema the attributes are not checked against one, so any names can be matched.
    if (!secret_service_search_for_dbus_paths_sync(shared->service(), nullptr, query.get(), nullptr,
                                                   &unlocked, &locked, error.out())) {
        forget(shared);
        return found;
    }
    StrvPtr unlockedPaths(unlocked);
    StrvPtr lockedPaths(locked);
    for (gchar** path = unlocked; path && *path; ++path) found.items.push_back({*path, false});
    for (gchar** path = locked; path && *path; ++path) found.items.push_back({*path, true});
    if (found.items.size() > 1) {
        std::map<std::string, ItemOrder> order;
        for (const Search::Item& item : found.items) {
            ItemOrder& entry = order[item.path];
            entry.path = item.path;
            VariantPtr reply = shared->call(item.path, kPropertiesInterface, "GetAll",
                                            g_variant_new("(s)", kItemInterface), "(a{sv})");
            if (!reply) continue;
            VariantPtr properties(g_variant_get_child_value(reply.get(), 0));
            g_variant_lookup(properties.get(), "Created", "t", &entry.created);
            entry.label = textMember(properties.get(), "Label");
        }
        std::sort(found.items.begin(), found.items.end(),
                  [&](const Search::Item& a, const Search::Item& b) {
                      return comesFirst(order[a.path], order[b.path]);
                  });
    }
    found.link = std::move(shared);
    return found;
}

bool SecretServiceKeyring::unlock(Link& link, const std::vector<std::string>& paths,
                                  const char* interface) {
    if (paths.empty()) return true;
    if (!options_.mayPrompt) return false;
    std::lock_guard lock(promptMutex_);
    // Another call's prompt may have unlocked them while this one waited.
    if (std::none_of(paths.begin(), paths.end(),
                     [&](const std::string& path) { return link.locked(path, interface); })) {
        return true;
    }
    if (openWindows_ == 0 || promptedIn_ == window_) return false;
    promptedIn_ = window_;

    std::vector<const gchar*> list;
    list.reserve(paths.size() + 1);
    for (const std::string& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    Deadline deadline(cancellable.get(), options_.promptTimeout);
    // Run here rather than through the blocking call, whose own context is dropped unrun with
    // the prompt's clean-up still queued on it: this one is run dry afterwards.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GAsyncResult* result = nullptr;
    secret_service_unlock_dbus_paths(
        link.service(), list.data(), cancellable.get(),
        [](GObject*, GAsyncResult* done, gpointer out) {
            *static_cast<GAsyncResult**>(out) = G_ASYNC_RESULT(g_object_ref(done));
        },
        &result);
    while (!result) g_main_context_iteration(context, TRUE);
    gchar** unlocked = nullptr;
    Error error;
    const gint count =
        secret_service_unlock_dbus_paths_finish(link.service(), result, &unlocked, error.out());
    g_strfreev(unlocked);
    g_object_unref(result);
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return count == static_cast<gint>(paths.size());
}

KeyringLookup SecretServiceKeyring::lookupIn(const Search& search) {
    if (!search.link || search.items.empty()) return {};
    const Search::Item& first = search.items.front();
    if (first.locked && !unlock(*search.link, {first.path}, kItemInterface)) {
        return {KeyringLookup::State::locked, {}};
    }
    Error error;
    SecretValuePtr value(secret_service_get_secret_for_dbus_path_sync(
        search.link->service(), first.path.c_str(), nullptr, error.out()));
    if (!value) {
        // Our session may be gone with a keyring daemon that restarted.
        forget(search.link);
        return {KeyringLookup::State::unreadable, {}};
    }
    KeyringLookup found{KeyringLookup::State::found, {}};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    found.item.data.assign(bytes, length);
    if (VariantPtr stored = search.link->property(first.path, kItemInterface, "Attributes")) {
        const char* account = nullptr;
        if (g_variant_lookup(stored.get(), "account", "&s", &account)) found.item.account = account;
    }
    return found;
}

bool SecretServiceKeyring::replaceSecrets(const Search& search, const std::string& data) {
    if (!search.link || search.items.empty()) return false;
    std::vector<std::string> locked;
    for (const Search::Item& item : search.items) {
        if (item.locked) locked.push_back(item.path);
    }
    if (!unlock(*search.link, locked, kItemInterface)) return false;

    SecretService* service = search.link->service();
    Error error;
    if (!secret_service_ensure_session_sync(service, nullptr, error.out())) {
        forget(search.link);
        return false;
    }
    SecretValuePtr value = secretValue(data);
    bool all = true;
    for (const Search::Item& item : search.items) {
        GVariant* secret = secret_service_encode_dbus_secret(service, value.get());
        all = search.link->call(item.path, kItemInterface, "SetSecret",
                                g_variant_new("(@(oayays))", secret), "()") != nullptr &&
              all;
    }
    return all;
}

KeyringLookup SecretServiceKeyring::lookup(const KeyringAttributes& wanted) {
    if (!usable(wanted)) return {};
    return lookupIn(search(wanted));
}

bool SecretServiceKeyring::contains(const KeyringAttributes& wanted) {
    if (!usable(wanted)) return false;
    return !search(wanted).items.empty();
}

bool SecretServiceKeyring::update(const KeyringAttributes& wanted, const std::string& data) {
    if (!usable(wanted)) return false;
    return replaceSecrets(search(wanted), data);
}

bool SecretServiceKeyring::add(const KeyringAttributes& wanted, const std::string& data) {
    if (!usable(wanted)) return false;
    Search existing = search(wanted);
    if (!existing.link || !existing.items.empty()) return false;
    Link& shared = *existing.link;

    GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    Error error;
    std::unique_ptr<gchar, decltype(&g_free)> collection(
        secret_service_read_alias_dbus_path_sync(shared.service(), SECRET_COLLECTION_DEFAULT,
                                                 nullptr, error.out()),
        g_free);
    if (!collection || std::string_view(collection.get()) == "/") return false;
    if (shared.locked(collection.get(), kCollectionInterface) &&
        !unlock(shared, {collection.get()}, kCollectionInterface)) {
        return false;
    }

    HashTablePtr query = attributes(wanted);
    std::unique_ptr<GHashTable, HashTableUnref> properties(g_hash_table_new_full(
        g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
    g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Label"),
                        g_variant_ref_sink(g_variant_new_string(labelOf(wanted).c_str())));
    GVariantBuilder stored;
    g_variant_builder_init(&stored, G_VARIANT_TYPE("a{ss}"));
    for (const auto& [name, value] : wanted) {
        g_variant_builder_add(&stored, "{ss}", name.c_str(), value.c_str());
    }
    g_hash_table_insert(properties.get(),
                        const_cast<char*>("org.freedesktop.Secret.Item.Attributes"),
                        g_variant_ref_sink(g_variant_builder_end(&stored)));
    SecretValuePtr value = secretValue(data);
    // Creating an item carries no timeout of its own.
    Deadline deadline(cancellable.get(), options_.callTimeout);
    std::unique_ptr<gchar, decltype(&g_free)> created(
        secret_service_create_item_dbus_path_sync(
            shared.service(), collection.get(), properties.get(), value.get(),
            SECRET_ITEM_CREATE_NONE, cancellable.get(), error.out()),
        g_free);
    return created != nullptr;
}

bool SecretServiceKeyring::remove(const KeyringAttributes& wanted) {
    if (!usable(wanted)) return false;
    const Search found = search(wanted);
    if (!found.link) return false;
    bool removed = true;
    for (const Search::Item& item : found.items) {
        Error error;
        removed = !item.locked &&
                  secret_service_delete_item_dbus_path_sync(
                      found.link->service(), item.path.c_str(), nullptr, error.out()) &&
                  removed;
    }
    return removed;
}

}  // namespace tarvenix
