#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "credentials/session_store.h"

namespace tarvenix {
class Keyring;
struct Platform;
}  // namespace tarvenix

namespace tarvenix::CodexStores {

// Where a Codex session was read from, and so where its renewal is written.
enum class Source { keyring, file };

// auth.json in the Codex folder.
std::filesystem::path authFile(const std::filesystem::path& folder);

// The account under which the tool keeps the session of this folder in the keyring: "cli|" and
// the first 16 hexadecimal digits of the SHA-256 of the folder's canonical path (links resolved).
std::string keyringKey(const std::filesystem::path& folder);

// The sources in reading order, as the tool itself reads them by its folder's config.toml
// (`cli_auth_credentials_store`): "file" (also the default) the file only, "keyring" the keyring
// item only, "auto" the keyring item and then the file.
std::vector<Source> readingOrder(const Platform& platform);
std::vector<Source> readingOrder(const std::filesystem::path& folder);

// Either store's lock is the tool's own `auth.json.lock` beside auth.json (links resolved).
std::unique_ptr<SessionStore> storeFor(Source source, const Platform& platform);
// The lock of ours a renewal holds across its trade, in our state folder.
std::filesystem::path renewalLockFile(const Platform& platform);

// Whether a store the tool reads for this folder is there. Existence only: nothing is read or
// unlocked.
bool sessionPresent(Keyring& keyring, const std::filesystem::path& folder);

}  // namespace tarvenix::CodexStores
