#include "codex/codex_credentials.h"

#include <chrono>
#include <memory>

#include "build_config.h"
#include "codex/codex_config.h"
#include "credentials/accounts.h"
#include "credentials/deadline.h"
#include "credentials/file_session_store.h"
#include "credentials/lock_files.h"
#include "credentials/pending_sessions.h"
#include "credentials/platform.h"
#include "credentials/service_faults.h"
#include "credentials/session_store.h"
#include "credentials/sibling_wait.h"
#include "credentials/token_exchange.h"
#include "credentials/write_back_renewal.h"
#include "model/format_util.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/http_client.h"
#include "settings/endpoints.h"

namespace tarvenix::CodexProvider {

namespace {

constexpr std::chrono::milliseconds kTokenTimeout{60'000};
// What a renewed document may grow by over the one it replaces.
constexpr std::size_t kRoomToGrow = 4096;

constexpr const char* kEncryptedSession =
    "Codex guarda la sesión cifrada (secret_auth_storage), que Tarvenix aún no sabe leer.";

TokenRefresh outcome(TokenRefresh::Result result) {
    TokenRefresh refresh;
    refresh.result = result;
    return refresh;
}

// A login with an API key (`codex login --with-api-key`): a key and no ChatGPT tokens.
bool isApiKeyLogin(const Json::Json& root) {
    if (Json::stringMember(root, "auth_mode") == "apikey") return true;
    const std::optional<std::string> key = Json::stringMember(root, "OPENAI_API_KEY");
    return key && !key->empty() && !Json::objectMember(root, "tokens");
}

std::string tokenRequestBody(const std::string& refreshToken) {
    Json::Json body = Json::Json::object();
    body["client_id"] = Build::kCodexClientId;
    body["grant_type"] = "refresh_token";
    body["refresh_token"] = refreshToken;
    body["scope"] = "openid profile email";
    return Json::dumpCompact(body);
}

// The store's document as it is now with our members replaced: the tokens we were given and the
// moment of the renewal.
Json::Json rewritten(const Json::OrderedJson* current, const CodexCredentials& renewed) {
    std::optional<Json::Json> document =
        current ? Json::parseObject(Json::dumpCompact(*current)) : std::nullopt;
    if (!document) return renewed.root;
    Json::Json& tokens = (*document)["tokens"];
    for (const char* member : {"access_token", "refresh_token", "id_token"}) {
        if (const Json::Json* value = Json::member(renewed.tokens, member)) tokens[member] = *value;
    }
    if (const Json::Json* at = Json::member(renewed.root, "last_refresh")) {
        (*document)["last_refresh"] = *at;
    }
    return *document;
}

// The file is pretty-printed with sorted keys, as the Codex tool reads it either way; the
// keyring's secret is compact, as the tool writes it there.
std::string spelled(const Json::Json& document, CodexStores::Source source) {
    return source == CodexStores::Source::file ? Json::dumpPretty(document)
                                               : Json::dumpCompact(document);
}

// Written under the tool's own lock, held only around the read and the write as the tool holds
// it: the tool gives up saving its own renewal when it cannot have that lock within seconds.
// `renewed.entry` holds `session` as the pending sessions keep it while the store lacks it.
WriteBack::Written commitToStore(const CodexCredentials& session, const WriteBack::Renewed& renewed,
                                 WriteBack::Attempt attempt, const Platform& platform) {
    const std::string& redeemed = renewed.entry.redeemedRefreshToken;
    WriteBack::Rule rule;
    rule.holdsRedeemed = [&](const Json::OrderedJson& current) {
        const Json::OrderedJson* tokens = Json::objectMember(current, "tokens");
        return tokens && Json::stringMember(*tokens, "refresh_token") == redeemed;
    };
    rule.replacement = [&](const Json::OrderedJson* current) {
        return spelled(rewritten(current, session), session.source);
    };
    std::vector<WriteBack::Target> targets;
    targets.push_back({CodexStores::storeFor(session.source, platform), std::move(rule)});

    WriteBack::Written written = WriteBack::commitRenewal(
        renewed, targets, attempt, WriteBack::Locking::take, platform.pending);
    for (const WriteBack::Written::Store& store : written.stores) {
        platform.diagnostics.debug("codex: sesión renovada → " + store.place + ": " +
                                   WriteBack::describe(store.outcome));
    }
    return written;
}

// A login found in the store in place of the redeemed session when it was written.
std::optional<CodexCredentials> loginInPlace(const WriteBack::Written& written,
                                             CodexStores::Source source) {
    for (const WriteBack::Written::Store& store : written.stores) {
        if (store.outcome.kind != WriteBack::Outcome::Kind::keptTheirs) continue;
        std::optional<Json::Json> root =
            Json::parseObject(Json::dumpCompact(*store.outcome.current));
        std::optional<CodexCredentials> login =
            root ? credentialsFrom(std::move(*root)) : std::nullopt;
        if (login) login->source = source;
        return login;
    }
    return std::nullopt;
}

// The source whose store is at `place`; the file when none is.
CodexStores::Source sourceAt(const std::string& place, const Platform& platform) {
    for (CodexStores::Source source : {CodexStores::Source::keyring, CodexStores::Source::file}) {
        if (CodexStores::storeFor(source, platform)->place() == place) return source;
    }
    return CodexStores::Source::file;
}

}  // namespace

const char* const kApiKeyLogin =
    "Codex usa una clave de API: los límites del plan solo se ven con una sesión de ChatGPT "
    "(`codex login`).";

bool apiKeyLoginInFile(const std::filesystem::path& folder) {
    const std::filesystem::path path = CodexStores::authFile(folder);
    FileSessionStore file(path, LockFiles::besideFile(path));
    const SessionStore::Content content = file.read();
    if (content.kind != SessionStore::Content::Kind::bytes) return false;
    const std::optional<Json::Json> root = Json::parseObject(content.bytes);
    return root && isApiKeyLogin(*root);
}

std::optional<CodexCredentials> credentialsFrom(Json::Json root) {
    const Json::Json* tokens = Json::objectMember(root, "tokens");
    if (!tokens) return std::nullopt;
    auto accessToken = Json::stringMember(*tokens, "access_token");
    if (!accessToken) return std::nullopt;

    CodexCredentials credentials;
    credentials.tokens = *tokens;
    credentials.accessToken = std::move(*accessToken);
    credentials.accountId = Json::stringMember(*tokens, "account_id");
    credentials.root = std::move(root);
    return credentials;
}

std::optional<CodexCredentials> credentialsIn(SessionStore& store, bool* sawLocked) {
    const SessionStore::Content content = store.read();
    if (sawLocked && content.kind == SessionStore::Content::Kind::locked) *sawLocked = true;
    if (content.kind != SessionStore::Content::Kind::bytes) return std::nullopt;
    auto root = Json::parseObject(content.bytes);
    if (!root) return std::nullopt;
    return credentialsFrom(std::move(*root));
}

std::optional<CodexCredentials> loadCredentials(const Platform& platform, bool* sawLocked) {
    // A source that is missing, locked or holds no usable session gives way to the next.
    for (CodexStores::Source source : CodexStores::readingOrder(platform)) {
        std::unique_ptr<SessionStore> store = CodexStores::storeFor(source, platform);
        if (std::optional<CodexCredentials> credentials = credentialsIn(*store, sawLocked)) {
            credentials->source = source;
            return credentials;
        }
    }
    return std::nullopt;
}

std::optional<std::string> unusableSession(const Platform& platform) {
    for (CodexStores::Source source : CodexStores::readingOrder(platform)) {
        const SessionStore::Content content = CodexStores::storeFor(source, platform)->read();
        if (content.kind != SessionStore::Content::Kind::bytes) continue;
        if (auto root = Json::parseObject(content.bytes); root && isApiKeyLogin(*root)) {
            return kApiKeyLogin;
        }
    }
    if (CodexConfig::keepsEncryptedSession(platform.codexFolder())) return kEncryptedSession;
    return std::nullopt;
}

std::optional<CodexCredentials> awaitSiblingSession(const Platform& platform,
                                                    const std::string& refusedToken) {
    auto look = [&]() -> std::optional<CodexCredentials> {
        std::optional<CodexCredentials> stored = loadCredentials(platform);
        if (stored && stored->accessToken != refusedToken) return stored;
        return std::nullopt;
    };
    const std::filesystem::path toolLock =
        CodexStores::storeFor(CodexStores::Source::file, platform)->lockFile();
    return SiblingWait::await(
        look, [&] { return FileLock::heldElsewhere(toolLock); }, platform.clock);
}

TokenRefresh refreshToken(CodexCredentials& credentials, const Platform& platform,
                          const std::optional<std::string>& fileHolds) {
    std::unique_ptr<SessionStore> store = CodexStores::storeFor(credentials.source, platform);
    const auto deadline = std::chrono::steady_clock::now() + platform.lockWait;
    // Ours, held across the trade, so no two processes of ours spend the same refresh token.
    const FileLock lock(CodexStores::renewalLockFile(platform), platform.lockWait);
    // The tool holds its lock while it writes a session it has just renewed or logged in: a
    // trade of ours then would spend a token that is already gone.
    const bool toolWriting =
        FileLock(store->lockFile(), remainingUntil(deadline)).state() == FileLock::State::busy;
    // Whoever held the lock may have renewed or logged in meanwhile: their session is used and
    // nothing is traded. A session kept from an earlier fetch is newer than its store already.
    if (!fileHolds) {
        if (std::optional<CodexCredentials> current = credentialsIn(*store);
            current && current->accessToken != credentials.accessToken) {
            current->source = credentials.source;
            credentials = std::move(*current);
            return outcome(TokenRefresh::Result::foundInStore);
        }
    }
    if (lock.state() == FileLock::State::busy || toolWriting) {
        return outcome(TokenRefresh::Result::lockBusy);
    }
    auto refresh = Json::stringMember(credentials.tokens, "refresh_token");
    if (!refresh) return TokenRefresh{};
    // The refresh token is spent the moment the endpoint answers; it is not spent on a session
    // nothing could keep.
    if (auto error = store->prepare(Json::dumpPretty(credentials.root).size() + kRoomToGrow)) {
        TokenRefresh declined = outcome(TokenRefresh::Result::declined);
        declined.declined =
            ServiceFaults::renewalDeclined(Services::kCodex.name, store->place(), error->reason);
        return declined;
    }

    HttpRequest request;
    request.method = "POST";
    request.url = Endpoints::codexTokenURL(platform.settings);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = tokenRequestBody(*refresh);
    request.timeout = kTokenTimeout;

    const TokenExchange::Trade trade = TokenExchange::trade(platform.http, request);
    TokenRefresh result;
    result.result = TokenExchange::resultOf<TokenRefresh::Result>(trade.kind);
    result.status = trade.status;
    result.failure = trade.failure;
    if (trade.kind != TokenExchange::Trade::Kind::granted) return result;
    const Json::Json& answer = trade.answer;
    const std::string newAccess = *Json::stringMember(answer, "access_token");

    CodexCredentials renewed = credentials;
    renewed.accessToken = newAccess;
    renewed.tokens["access_token"] = newAccess;
    if (auto newRefresh = Json::stringMember(answer, "refresh_token")) {
        renewed.tokens["refresh_token"] = *newRefresh;
    }
    if (auto newId = Json::stringMember(answer, "id_token")) {
        renewed.tokens["id_token"] = *newId;
    }
    renewed.root["tokens"] = renewed.tokens;
    renewed.root["last_refresh"] = FormatUtil::iso8601Fractional(platform.clock.now());

    const WriteBack::Renewed kept{
        Accounts::pendingKey(platform, ServiceId::codex),
        {fileHolds.value_or(*refresh), Json::dumpCompact(renewed.root), {}}};
    WriteBack::Written written = commitToStore(renewed, kept, WriteBack::Attempt::first, platform);

    result.warnings = std::move(written.warnings);
    // Someone logged in while the answer was on its way: their session is the one to use.
    std::optional<CodexCredentials> login = loginInPlace(written, renewed.source);
    credentials = login ? std::move(*login) : std::move(renewed);
    return result;
}

std::optional<KeptSession> retryPendingWrite(const Platform& platform,
                                             std::vector<std::string>& warnings) {
    if (!platform.pending) return std::nullopt;
    std::optional<PendingSessions::Entry> pending =
        platform.pending->get(Accounts::pendingKey(platform, ServiceId::codex));
    if (!pending) return std::nullopt;
    std::optional<Json::Json> root = Json::parseObject(pending->document);
    std::optional<CodexCredentials> kept = root ? credentialsFrom(std::move(*root)) : std::nullopt;
    if (!kept || pending->stores.empty()) {
        platform.pending->drop(Accounts::pendingKey(platform, ServiceId::codex));
        return std::nullopt;
    }
    kept->source = sourceAt(pending->stores.front(), platform);
    const WriteBack::Written written =
        commitToStore(*kept, {Accounts::pendingKey(platform, ServiceId::codex), *pending},
                      WriteBack::Attempt::retry, platform);
    // Written, or replaced meanwhile by a login: the store is the one to read now.
    if (!written.kept) return std::nullopt;
    warnings.insert(warnings.end(), written.warnings.begin(), written.warnings.end());
    return KeptSession{std::move(*kept), pending->redeemedRefreshToken};
}

}  // namespace tarvenix::CodexProvider
