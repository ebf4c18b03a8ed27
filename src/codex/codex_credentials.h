#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// Nothing when the file is missing, unreadable or larger than a credentials file can be, is not
// a JSON object, or lacks an object `tokens` with a string `access_token`.
std::optional<CodexCredentials> loadCredentials(const std::filesystem::path& home);
// The same checks on a document already parsed.
std::optional<CodexCredentials> credentialsFrom(json::Json root);

// One renewal of the stored refresh token, written back through the write-back protocol.
struct TokenRefresh {
    enum class Result {
        granted,         // `credentials` carries a live session: the new one, or a login found
                         // in the file in its place
        refused,         // 400 or 401: the refresh token is spent or revoked
        unavailable,     // no answer, 408, 429 or 5xx: worth trying again later
        otherAnswer,     // any other answer, or one without a string access token
        noRefreshToken,  // nothing was sent
    };
    Result result = Result::noRefreshToken;
    long status = 0;
    // One text per store that should have taken the renewed session and did not.
    std::vector<std::string> warnings;
};
// `fileHolds` names the refresh token the file is expected to hold when it is not the one traded
// (a session kept from an earlier fetch whose write did not land).
TokenRefresh refreshToken(CodexCredentials& credentials, const Platform& platform,
                          const std::optional<std::string>& fileHolds = std::nullopt);

// A renewed session kept from an earlier fetch (the platform's pending sessions) that the file
// still lacks.
struct KeptSession {
    CodexCredentials credentials;
    std::string fileHolds;
};
// Writes the kept session again. The session while the file still lacks it: the fetch must then
// use it, as it is the only live copy.
std::optional<KeptSession> retryPendingWrite(const Platform& platform,
                                             std::vector<std::string>& warnings);

}  // namespace tarvenix::CodexProvider
