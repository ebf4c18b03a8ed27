#include "credentials/keyring_session_store.h"

#include <utility>

#include "credentials/write_failure.h"
#include "platform/keyring.h"

namespace tarvenix {

KeyringSessionStore::KeyringSessionStore(Keyring& keyring, std::string service, std::string account,
                                         Ownership ownership, std::filesystem::path lockFile)
    : keyring_(keyring),
      service_(std::move(service)),
      account_(std::move(account)),
      ownership_(ownership),
      lockFile_(std::move(lockFile)) {}

std::string KeyringSessionStore::place() const { return "el llavero (" + service_ + ")"; }

std::filesystem::path KeyringSessionStore::lockFile() const { return lockFile_; }

SessionStore::Content contentOf(KeyringLookup found) {
    using Content = SessionStore::Content;
    switch (found.state) {
        case KeyringLookup::State::missing:
            return Content{Content::Kind::missing, {}};
        case KeyringLookup::State::locked:
            return Content{Content::Kind::locked, {}};
        case KeyringLookup::State::unreadable:
            return Content{Content::Kind::unreadable, {}};
        case KeyringLookup::State::found:
            break;
    }
    if (found.item.data.size() > kMaxSessionBytes) return Content{Content::Kind::unreadable, {}};
    return Content{Content::Kind::bytes, std::move(found.item.data)};
}

SessionStore::Content KeyringSessionStore::read() {
    // One look-up tells a locked item from a missing one; only an absent one may be created.
    KeyringLookup found = keyring_.lookup(serviceItem(service_));
    exists_ = found.state != KeyringLookup::State::missing;
    if (ownership_ == Ownership::theirs && found.state == KeyringLookup::State::found) {
        account_ = found.item.account;
    }
    return contentOf(std::move(found));
}

std::optional<SessionStore::WriteError> KeyringSessionStore::write(const std::string& bytes) {
    bool written = false;
    if (ownership_ == Ownership::ours) {
        written = KeychainHelper::upsertOwn(keyring_, service_, account_, bytes);
    } else if (exists_) {
        written = KeychainHelper::saveVerified(keyring_, service_, account_, bytes);
    }
    if (written) return std::nullopt;
    return WriteError{0, keyring_.responsive() ? WriteFailure::kKeyringRefused
                                               : WriteFailure::kKeyringUnreachable};
}

std::optional<SessionStore::WriteError> KeyringSessionStore::prepare(std::size_t) {
    if (keyring_.present() && keyring_.responsive()) return std::nullopt;
    return WriteError{0, WriteFailure::kKeyringUnreachable};
}

}  // namespace tarvenix
