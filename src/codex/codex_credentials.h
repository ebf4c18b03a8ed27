#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/json.h"

namespace tarvenix {
struct Platform;
}

namespace tarvenix::CodexProvider {

// The session the Codex command-line tool stored in ~/.codex/auth.json, as read for one fetch.
struct CodexCredentials {
    json::Json root;    // the whole document; members we do not own are carried along
    json::Json tokens;  // root["tokens"], edited apart and stored back by a refresh
    std::string accessToken;
    std::optional<std::string> accountId;
};

std::filesystem::path credentialsPath(const std::filesystem::path& home);

// Nothing when the file is missing or unreadable, is not a JSON object, or lacks an object
// `tokens` with a string `access_token`.
std::optional<CodexCredentials> loadCredentials(const std::filesystem::path& home);

// Trades the stored refresh token for a new access token. True: `credentials` carries the new
// tokens, and so does the file as far as the rewrite succeeded (a failed write is ignored).
// False: nothing changed, in memory or on disk.
bool refreshToken(CodexCredentials& credentials, const Platform& platform);

}  // namespace tarvenix::CodexProvider
