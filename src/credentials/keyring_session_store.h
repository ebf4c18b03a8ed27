#pragma once

#include <filesystem>
#include <string>

#include "credentials/session_store.h"
#include "platform/keyring.h"

namespace tarvenix {

// A keyring item, addressed by its service. Another program's item is only ever updated, under
// the account it already has; our own copy is created under `account` when it is missing. The
// lock sidecar lives in our state folder, as a keyring has no folder of its own.
class KeyringSessionStore final : public SessionStore {
  public:
    enum class Ownership { theirs, ours };

    KeyringSessionStore(Keyring& keyring, std::string service, std::string account,
                        Ownership ownership, std::filesystem::path lockFolder);

    std::string place() const override;
    std::filesystem::path lockFile() const override;
    Content read() override;
    std::optional<WriteError> write(const std::string& bytes) override;

  private:
    Keyring& keyring_;
    std::string service_;
    std::string account_;  // the item's own account once read
    Ownership ownership_;
    std::filesystem::path lockFolder_;
    bool exists_ = false;
};

// The lock sidecar of the keyring item called `name`, in `folder` (made, owner-only, when
// missing): `keyring-<name>.lock`, with characters unfit for a file name replaced.
std::filesystem::path keyringLockFile(const std::filesystem::path& folder, const std::string& name);

}  // namespace tarvenix
