#include "credentials/keyring_session_store.h"

#include <system_error>
#include <utility>

#include "credentials/write_failure.h"
#include "platform/files.h"
#include "platform/keyring.h"

namespace tarvenix {

namespace {

// A file name from a service name: letters, digits, '.', '-' and '_' stay, the rest become '_'.
std::string fileNameFor(const std::string& service) {
    std::string name;
    for (char c : service) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return "keyring-" + name + ".lock";
}

}  // namespace

KeyringSessionStore::KeyringSessionStore(Keyring& keyring, std::string service, std::string account,
                                         Ownership ownership, std::filesystem::path lockFolder)
    : keyring_(keyring),
      service_(std::move(service)),
      account_(std::move(account)),
      ownership_(ownership),
      lockFolder_(std::move(lockFolder)) {}

std::string KeyringSessionStore::place() const { return "el llavero (" + service_ + ")"; }

std::filesystem::path keyringLockFile(const std::filesystem::path& folder,
                                      const std::string& name) {
    std::error_code ec;
    Files::createFolders(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    return folder / fileNameFor(name);
}

std::filesystem::path KeyringSessionStore::lockFile() const {
    return keyringLockFile(lockFolder_, service_);
}

SessionStore::Content KeyringSessionStore::read() {
    std::optional<KeyringItem> item = KeychainHelper::read(keyring_, service_);
    if (!item) {
        // A locked item is there but unreadable; only an absent one may be created.
        exists_ = KeychainHelper::exists(keyring_, service_);
        return Content{exists_ ? Content::Kind::unreadable : Content::Kind::missing, {}};
    }
    exists_ = true;
    if (ownership_ == Ownership::theirs) account_ = item->account;
    if (item->data.size() > kMaxSessionBytes) return Content{Content::Kind::unreadable, {}};
    return Content{Content::Kind::bytes, std::move(item->data)};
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

}  // namespace tarvenix
