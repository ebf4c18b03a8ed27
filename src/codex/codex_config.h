#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::CodexConfig {

// Where the Codex tool's configuration tells it to keep the session.
enum class CredentialsStore {
    file,       // auth.json in its folder (also: no configuration, or one we cannot read)
    keyring,    // the desktop keyring only
    automatic,  // the keyring, or the file when the keyring cannot be used
};

// The value of a top-level `key = "text"` (or 'text') line of a TOML document. Only what sits
// before the first table header counts; anything this reader does not follow gives nothing.
std::optional<std::string> topLevelString(std::string_view toml, std::string_view key);

// `cli_auth_credentials_store` of <folder>/config.toml.
CredentialsStore credentialsStore(const std::filesystem::path& folder);

// Whether the tool keeps its session encrypted in <folder>/secrets/codex_auth.age (its
// `secret_auth_storage` feature), which we cannot read.
bool keepsEncryptedSession(const std::filesystem::path& folder);

}  // namespace tarvenix::CodexConfig
