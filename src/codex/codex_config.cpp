#include "codex/codex_config.h"

#include "platform/files.h"

namespace tarvenix::CodexConfig {

namespace {

// A configuration file is a few kilobytes; anything much larger is not one worth reading.
constexpr std::size_t kMaxConfigBytes = std::size_t{1024} * 1024;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The key of a `key = value` line, bare or quoted; the rest after '=' goes to `value`.
std::optional<std::string_view> keyOf(std::string_view line, std::string_view& value) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view key = trimmed(line.substr(0, equals));
    value = trimmed(line.substr(equals + 1));
    if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') &&
        key.back() == key.front()) {
        key = key.substr(1, key.size() - 2);
    }
    return key;
}

// A quoted text with nothing but a comment after it; no escapes are needed for the values read.
std::optional<std::string> quotedText(std::string_view value) {
    if (value.empty() || (value.front() != '"' && value.front() != '\'')) return std::nullopt;
    const auto close = value.find(value.front(), 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view text = value.substr(1, close - 1);
    if (text.find('\\') != std::string_view::npos) return std::nullopt;
    std::string_view rest = trimmed(value.substr(close + 1));
    if (!rest.empty() && rest.front() != '#') return std::nullopt;
    return std::string(text);
}

}  // namespace

std::optional<std::string> topLevelString(std::string_view toml, std::string_view key) {
    while (!toml.empty()) {
        const auto end = toml.find('\n');
        std::string_view line = trimmed(toml.substr(0, end));
        toml = end == std::string_view::npos ? std::string_view() : toml.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') return std::nullopt;  // a table begins: no more top-level keys
        std::string_view value;
        if (keyOf(line, value) == key) return quotedText(value);
    }
    return std::nullopt;
}

CredentialsStore credentialsStore(const std::filesystem::path& folder) {
    std::optional<std::string> toml = Files::readWholeFile(folder / "config.toml", kMaxConfigBytes);
    std::optional<std::string> chosen =
        toml ? topLevelString(*toml, "cli_auth_credentials_store") : std::nullopt;
    if (chosen == "keyring") return CredentialsStore::keyring;
    if (chosen == "auto") return CredentialsStore::automatic;
    return CredentialsStore::file;
}

bool keepsEncryptedSession(const std::filesystem::path& folder) {
    return Files::exists(folder / "secrets" / "codex_auth.age");
}

}  // namespace tarvenix::CodexConfig
