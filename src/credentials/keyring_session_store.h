#pragma once

#include <filesystem>
#include <string>

#include "credentials/session_store.h"
#include "platform/keyring.h"

namespace tarvenix {

// A keyring item, addressed by its service. Another program's item is only ever updated, under
// the account it already has; our own copy is created under `account` when it is missing. A
// keyring has no folder of its own, so the lock file is given.
class KeyringSessionStore final : public SessionStore {
  public:
    enum class Ownership { theirs, ours };

    KeyringSessionStore(Keyring& keyring, std::string service, std::string account,
                        Ownership ownership, std::filesystem::path lockFile);

    std::string place() const override;
    std::filesystem::path lockFile() const override;
    bool ours() const override { return ownership_ == Ownership::ours; }
    Content read() override;
    std::optional<WriteError> write(const std::string& bytes) override;
    // Another program's item was just read, so the keyring answers; our own copy needs a
    // keyring to be there at all.
    std::optional<WriteError> prepare(std::size_t bytes) override;

  private:
    Keyring& keyring_;
    std::string service_;
    std::string account_;  // the item's own account once read
    Ownership ownership_;
    std::filesystem::path lockFile_;
    bool exists_ = false;
};

// What a keyring look-up found, as a store's content: a secret over kMaxSessionBytes is not one.
SessionStore::Content contentOf(KeyringLookup found);

}  // namespace tarvenix
