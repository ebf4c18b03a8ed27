#include "codex/codex_keyring_store.h"

#include <optional>
#include <utility>

#include "credentials/keyring_session_store.h"
#include "credentials/write_failure.h"

namespace tarvenix {

namespace {

constexpr const char* kService = "Codex Auth";

KeyringAttributes itemFor(const std::string& key) {
    return {{"service", kService}, {"username", key}};
}

}  // namespace

CodexKeyringStore::CodexKeyringStore(Keyring& keyring, std::string key,
                                     std::filesystem::path lockFile)
    : keyring_(keyring), key_(std::move(key)), lockFile_(std::move(lockFile)) {}

std::string CodexKeyringStore::place() const {
    return std::string("el llavero (") + kService + ")";
}

std::filesystem::path CodexKeyringStore::lockFile() const { return lockFile_; }

bool CodexKeyringStore::present(Keyring& keyring, const std::string& key) {
    return keyring.contains(itemFor(key));
}

SessionStore::Content CodexKeyringStore::read() {
    // One look-up tells a locked item from a missing one.
    return contentOf(keyring_.lookup(itemFor(key_)));
}

std::optional<SessionStore::WriteError> CodexKeyringStore::write(const std::string& bytes) {
    const KeyringAttributes item = itemFor(key_);
    // The update may be refused while the item already holds these bytes; only the read counts.
    keyring_.update(item, bytes);
    if (const auto stored = keyring_.find(item); stored && stored->data == bytes)
        return std::nullopt;
    return WriteError{0, keyring_.responsive() ? WriteFailure::kKeyringRefused
                                               : WriteFailure::kKeyringUnreachable};
}

std::optional<SessionStore::WriteError> CodexKeyringStore::prepare(std::size_t) {
    if (keyring_.present() && keyring_.responsive()) return std::nullopt;
    return WriteError{0, WriteFailure::kKeyringUnreachable};
}

}  // namespace tarvenix
