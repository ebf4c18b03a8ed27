#include "codex/codex_keyring_store.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "credentials/keyring_session_store.h"
#include "credentials/write_failure.h"

namespace tarvenix {

namespace {

constexpr const char* kService = "Codex Auth";
// The attribute naming the account: current versions of the tool's keyring library, then older.
constexpr const char* kUserAttributes[] = {"username", "user"};
// A session document has a dozen nodes; a manifest with far more is not one, and each node costs
// a keyring call.
constexpr std::size_t kMaxNodes = 512;
// Written last, so that a write that stops halfway leaves the redeemed refresh token in place and
// the next attempt still finds the store to be ours to write.
constexpr const char* kRefreshTokenPointer = "/tokens/refresh_token";

std::string hexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xf];
    }
    return hex;
}

std::string manifestAccount(const std::string& key) { return key + "|v1|manifest"; }

std::string valueAccount(const std::string& key, const std::string& pointer) {
    return key + "|v1|value|" + (pointer.empty() ? std::string("root") : hexOf(pointer));
}

KeyringAttributes attributesFor(const char* userAttribute, const std::string& account) {
    return {{"service", kService}, {userAttribute, account}};
}

enum class NodeKind { object, array, scalar };
struct Node {
    std::string pointer;
    NodeKind kind = NodeKind::scalar;
    bool text = false;  // a scalar of the kind "string"
};

std::optional<NodeKind> kindNamed(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "object" || name == "map") return NodeKind::object;
    if (name == "array" || name == "list") return NodeKind::array;
    if (name == "string" || name == "number" || name == "integer" || name == "float" ||
        name == "bool" || name == "boolean" || name == "null") {
        return NodeKind::scalar;
    }
    return std::nullopt;
}

// A node as an object {"path": ..., "kind": ...} or a pair [path, kind].
std::optional<Node> nodeFrom(const Json::Json& entry) {
    std::optional<std::string> pointer;
    std::optional<std::string> kind;
    if (entry.is_object()) {
        pointer = Json::stringMember(entry, "path");
        kind = Json::stringMember(entry, "kind");
    } else if (entry.is_array() && entry.size() == 2 && entry[0].is_string() &&
               entry[1].is_string()) {
        pointer = entry[0].get<std::string>();
        kind = entry[1].get<std::string>();
    }
    if (!pointer || !kind) return std::nullopt;
    std::optional<NodeKind> known = kindNamed(*kind);
    if (!known) return std::nullopt;
    return Node{*pointer, *known, *known == NodeKind::scalar && *kind == "string"};
}

std::optional<std::vector<Node>> manifestNodes(const std::string& bytes) {
    std::optional<Json::Json> list = Json::parse(bytes);
    if (!list || !list->is_array() || list->size() > kMaxNodes) return std::nullopt;
    std::vector<Node> nodes;
    for (const Json::Json& entry : *list) {
        std::optional<Node> node = nodeFrom(entry);
        if (!node) return std::nullopt;
        nodes.push_back(std::move(*node));
    }
    return nodes;
}

// A scalar's secret: its JSON spelling, or for a text the text itself.
std::optional<std::pair<Json::OrderedJson, bool>> scalarFrom(const std::string& secret, bool text) {
    std::optional<Json::OrderedJson> parsed = Json::parseOrdered(secret);
    if (text) {
        if (parsed && parsed->is_string()) return std::pair{std::move(*parsed), false};
        return std::pair{Json::OrderedJson(secret), true};
    }
    if (!parsed || parsed->is_structured()) return std::nullopt;
    return std::pair{std::move(*parsed), false};
}

// Puts a value at a JSON pointer; false for a pointer that does not fit the document.
bool putAt(Json::OrderedJson& document, const std::string& pointer, Json::OrderedJson value,
           bool onlyWhenEmpty) {
    try {
        Json::OrderedJson& slot = document[Json::OrderedJson::json_pointer(pointer)];
        if (!onlyWhenEmpty || slot.is_null()) slot = std::move(value);
        return true;
    } catch (const Json::OrderedJson::exception&) {
        return false;
    }
}

std::optional<Json::OrderedJson> valueAt(const Json::OrderedJson& document,
                                         const std::string& pointer) {
    try {
        const Json::OrderedJson::json_pointer at(pointer);
        if (!document.contains(at)) return std::nullopt;
        return document.at(at);
    } catch (const Json::OrderedJson::exception&) {
        return std::nullopt;
    }
}

}  // namespace

CodexKeyringStore::CodexKeyringStore(Keyring& keyring, std::string key,
                                     std::filesystem::path lockFolder)
    : keyring_(keyring), key_(std::move(key)), lockFolder_(std::move(lockFolder)) {}

std::string CodexKeyringStore::place() const {
    return std::string("el llavero (") + kService + ")";
}

std::filesystem::path CodexKeyringStore::lockFile() const {
    return keyringLockFile(lockFolder_, std::string(kService) + "." + key_);
}

bool CodexKeyringStore::present(Keyring& keyring, const std::string& key) {
    for (const char* attribute : kUserAttributes) {
        if (keyring.containsMatching(attributesFor(attribute, manifestAccount(key))) ||
            keyring.containsMatching(attributesFor(attribute, key))) {
            return true;
        }
    }
    return false;
}

SessionStore::Content CodexKeyringStore::read() {
    layout_ = Layout::none;
    scalars_.clear();
    // One look-up per item; a locked one is said to be locked, so it is not taken for missing.
    bool locked = false;
    for (const char* attribute : kUserAttributes) {
        KeyringLookup manifest =
            keyring_.lookupMatching(attributesFor(attribute, manifestAccount(key_)));
        if (manifest.state == KeyringLookup::State::found) {
            userAttribute_ = attribute;
            return readSplit(manifest.item.data, attribute);
        }
        // A manifest that is there but unreadable: the older single item is not read in its stead.
        if (manifest.state == KeyringLookup::State::locked)
            return Content{Content::Kind::locked, {}};
        if (manifest.state == KeyringLookup::State::unreadable) {
            return Content{Content::Kind::unreadable, {}};
        }
    }
    for (const char* attribute : kUserAttributes) {
        KeyringLookup whole = keyring_.lookupMatching(attributesFor(attribute, key_));
        if (whole.state == KeyringLookup::State::found) {
            if (whole.item.data.size() > kMaxSessionBytes) {
                return Content{Content::Kind::unreadable, {}};
            }
            layout_ = Layout::whole;
            userAttribute_ = attribute;
            return Content{Content::Kind::bytes, std::move(whole.item.data)};
        }
        if (whole.state == KeyringLookup::State::unreadable) {
            return Content{Content::Kind::unreadable, {}};
        }
        locked = locked || whole.state == KeyringLookup::State::locked;
    }
    return Content{locked ? Content::Kind::locked : Content::Kind::missing, {}};
}

SessionStore::Content CodexKeyringStore::readSplit(const std::string& manifest,
                                                   const std::string& userAttribute) {
    Content unreadable{Content::Kind::unreadable, {}};
    if (manifest.size() > kMaxSessionBytes) return unreadable;
    std::optional<std::vector<Node>> nodes = manifestNodes(manifest);
    if (!nodes) return unreadable;

    Json::OrderedJson document;
    std::vector<Scalar> scalars;
    std::size_t total = 0;
    for (const Node& node : *nodes) {
        if (node.kind != NodeKind::scalar) {
            Json::OrderedJson empty = node.kind == NodeKind::object ? Json::OrderedJson::object()
                                                                    : Json::OrderedJson::array();
            if (!putAt(document, node.pointer, std::move(empty), true)) return unreadable;
            continue;
        }
        std::optional<std::string> secret = keyring_.findMatching(
            attributesFor(userAttribute.c_str(), valueAccount(key_, node.pointer)));
        // A value the manifest lists and the keyring lacks: the document cannot be told whole.
        if (!secret) return unreadable;
        total += secret->size();
        if (total > kMaxSessionBytes) return unreadable;
        auto scalar = scalarFrom(*secret, node.text);
        if (!scalar || !putAt(document, node.pointer, scalar->first, false)) return unreadable;
        scalars.push_back(Scalar{node.pointer, std::move(scalar->first), scalar->second});
    }
    layout_ = Layout::split;
    scalars_ = std::move(scalars);
    return Content{Content::Kind::bytes, Json::dumpCompact(document)};
}

KeyringAttributes CodexKeyringStore::itemFor(const std::string& account) const {
    return attributesFor(userAttribute_.c_str(), account);
}

std::optional<SessionStore::WriteError> CodexKeyringStore::write(const std::string& bytes) {
    const WriteError refused{0, WriteFailure::kKeyringRefused};
    switch (layout_) {
        case Layout::none:
            // Nothing of the tool's is there, and the tool's items are never created by us.
            return refused;
        case Layout::split:
            return writeSplit(bytes);
        case Layout::whole:
            break;
    }
    const KeyringAttributes item = itemFor(key_);
    // The update may be refused while the item already holds these bytes; only the read counts.
    keyring_.updateMatching(item, bytes);
    if (keyring_.findMatching(item) != bytes) return refused;
    return std::nullopt;
}

std::optional<SessionStore::WriteError> CodexKeyringStore::writeSplit(const std::string& bytes) {
    const WriteError refused{0, WriteFailure::kKeyringRefused};
    std::optional<Json::OrderedJson> document = Json::parseOrdered(bytes);
    if (!document) return refused;

    // Only the values the manifest lists are written; a member the document gained stays out,
    // as adding one would mean rewriting the tool's manifest.
    std::vector<std::pair<std::string, std::string>> changes;  // account, secret
    std::optional<std::pair<std::string, std::string>> refreshToken;
    for (const Scalar& scalar : scalars_) {
        std::optional<Json::OrderedJson> value = valueAt(*document, scalar.pointer);
        if (!value || *value == scalar.value || value->is_structured()) continue;
        std::string secret = scalar.rawText && value->is_string() ? value->get<std::string>()
                                                                  : Json::dumpCompact(*value);
        std::pair change{valueAccount(key_, scalar.pointer), std::move(secret)};
        if (scalar.pointer == kRefreshTokenPointer) {
            refreshToken = std::move(change);
        } else {
            changes.push_back(std::move(change));
        }
    }
    if (refreshToken) changes.push_back(std::move(*refreshToken));
    for (const auto& [account, secret] : changes) {
        const KeyringAttributes item = itemFor(account);
        keyring_.updateMatching(item, secret);
        if (keyring_.findMatching(item) != secret) return refused;
    }
    return std::nullopt;
}

}  // namespace tarvenix
