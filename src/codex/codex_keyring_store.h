#pragma once

#include <filesystem>
#include <string>

#include "credentials/session_store.h"
#include "platform/keyring.h"

namespace tarvenix {

// The Codex tool's session in the desktop keyring, for one Codex folder: one item of the service
// "Codex Auth" whose attribute "username" is the account derived from the folder (`key`), and
// whose secret is the auth.json document, compact. The item is only ever updated, keeping the
// attributes the tool gave it; it is never created. Its lock is the tool's own lock beside
// auth.json, which the tool takes around every write of its session, keyring included.
class CodexKeyringStore final : public SessionStore {
  public:
    CodexKeyringStore(Keyring& keyring, std::string key, std::filesystem::path lockFile);

    std::string place() const override;
    std::filesystem::path lockFile() const override;
    bool ours() const override { return false; }
    Content read() override;
    std::optional<WriteError> write(const std::string& bytes) override;
    std::optional<WriteError> prepare(std::size_t bytes) override;

    // Whether the item is there, without reading or unlocking anything.
    static bool present(Keyring& keyring, const std::string& key);

  private:
    Keyring& keyring_;
    std::string key_;
    std::filesystem::path lockFile_;
};

}  // namespace tarvenix
