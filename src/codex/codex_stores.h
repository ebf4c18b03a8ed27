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

// The sources in reading order. The keyring comes first when the folder's config.toml keeps the
// session there ("keyring" or "auto"); otherwise the file does, and the keyring is read only when
// the file has nothing.
std::vector<Source> readingOrder(const Platform& platform);

std::unique_ptr<SessionStore> storeFor(Source source, const Platform& platform);

// Whether the folder has a session file or the keyring an item for it. Existence only: nothing
// is read or unlocked.
bool sessionPresent(Keyring& keyring, const std::filesystem::path& folder);

}  // namespace tarvenix::CodexStores
