#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codex/codex_stores.h"
#include "platform/http_client.h"
#include "platform/json.h"

namespace tarvenix {
class SessionStore;
struct Platform;
}  // namespace tarvenix

namespace tarvenix::CodexProvider {

// The session the Codex command-line tool stored (auth.json in its folder, or its keyring item),
// as read for one fetch.
// NOLINTNEXTLINE(bugprone-exception-escape): only a failed allocation throws while it is copied.
struct CodexCredentials {
    Json::Json root;    // the whole document; members we do not own are carried along
    Json::Json tokens;  // root["tokens"], edited apart and stored back by a refresh
    std::string accessToken;
    std::optional<std::string> accountId;
    CodexStores::Source source = CodexStores::Source::file;  // where it was read
};

// The session of the first source, in reading order, that holds a usable one. `sawLocked`, when
// given, tells whether a source sat in a locked keyring.
std::optional<CodexCredentials> loadCredentials(const Platform& platform,
                                                bool* sawLocked = nullptr);
// Nothing when the store is missing, unreadable or larger than a credentials document can be,
// is not a JSON object, or lacks an object `tokens` with a string `access_token`. `sawLocked`,
// when given, is set when the store sits in a locked keyring.
std::optional<CodexCredentials> credentialsIn(SessionStore& store, bool* sawLocked = nullptr);
// The same checks on a document already parsed.
std::optional<CodexCredentials> credentialsFrom(Json::Json root);

// Why no session could be used although the stores hold something: the text to show, or
// nothing when they hold nothing at all.
std::optional<std::string> unusableSession(const Platform& platform);

// "Codex usa una clave de API: …": a login with an API key has no plan limits to show.
extern const char* const kApiKeyLogin;
// Whether the folder's auth.json is a login with an API key (`codex login --with-api-key`).
// Reads the file only, never the keyring.
bool apiKeyLoginInFile(const std::filesystem::path& folder);

// One renewal of the stored refresh token, written back through the write-back protocol.
struct TokenRefresh {
    enum class Result {
        granted,         // `credentials` carries a live session: the new one, or a login found
                         // in the store in its place
        foundInStore,    // the store held another session by the time its lock was ours
        refused,         // 400 or 401: the refresh token is spent or revoked
        unavailable,     // no answer, 408, 429 or 5xx: worth trying again later
        otherAnswer,     // any other answer, or one without a string access token
        noRefreshToken,  // nothing was sent
        lockBusy,        // another process held the store's lock for the whole wait
        declined,        // the store could not keep a renewed session; `declined` says why
    };
    Result result = Result::noRefreshToken;
    long status = 0;
    std::optional<HttpFailure> failure;  // why nothing came back, for the diagnostics
    // One text per store that should have taken the renewed session and did not.
    std::vector<std::string> warnings;
    std::string declined;
};
// The renewal goes back to the source the session came from, under that store's lock, taken
// before the trade and held until the renewed session is written. `fileHolds` names the refresh
// token that store is expected to hold when it is not the one traded (a session kept from an
// earlier fetch whose write did not land).
TokenRefresh refreshToken(CodexCredentials& credentials, const Platform& platform,
                          const std::optional<std::string>& fileHolds = std::nullopt);

// After a refused trade: the session another process stored in its place, waiting for it only
// while one plausibly is renewing (the store's lock is held); nothing when the store holds no
// session other than one with `refusedToken`.
std::optional<CodexCredentials> awaitSiblingSession(const Platform& platform,
                                                    const std::string& refusedToken);

// A renewed session kept from an earlier fetch (the platform's pending sessions) that its store
// still lacks.
struct KeptSession {
    CodexCredentials credentials;
    std::string fileHolds;
};
// Writes the kept session again. The session while its store still lacks it: the fetch must
// then use it, as it is the only live copy.
std::optional<KeptSession> retryPendingWrite(const Platform& platform,
                                             std::vector<std::string>& warnings);

}  // namespace tarvenix::CodexProvider
