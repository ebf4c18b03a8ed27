#include "codex/codex_credentials.h"

#include <chrono>

#include "build_config.h"
#include "model/format_util.h"
#include "platform/clock.h"
#include "platform/endpoints.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/platform.h"

namespace tarvenix::CodexProvider {

namespace {

constexpr std::chrono::milliseconds kTokenTimeout{60'000};

std::string tokenRequestBody(const std::string& refreshToken) {
    json::Json body = json::Json::object();
    body["client_id"] = build::kCodexClientId;
    body["grant_type"] = "refresh_token";
    body["refresh_token"] = refreshToken;
    body["scope"] = "openid profile email";
    return json::dumpCompact(body);
}

}  // namespace

std::filesystem::path credentialsPath(const std::filesystem::path& home) {
    return home / ".codex" / "auth.json";
}

std::optional<CodexCredentials> loadCredentials(const std::filesystem::path& home) {
    auto bytes = files::readWholeFile(credentialsPath(home));
    if (!bytes) return std::nullopt;
    auto root = json::parseObject(*bytes);
    if (!root) return std::nullopt;
    const json::Json* tokens = json::objectMember(*root, "tokens");
    if (!tokens) return std::nullopt;
    auto accessToken = json::stringMember(*tokens, "access_token");
    if (!accessToken) return std::nullopt;

    CodexCredentials credentials;
    credentials.tokens = *tokens;
    credentials.accessToken = std::move(*accessToken);
    credentials.accountId = json::stringMember(*tokens, "account_id");
    credentials.root = std::move(*root);
    return credentials;
}

bool refreshToken(CodexCredentials& credentials, const Platform& platform) {
    auto refresh = json::stringMember(credentials.tokens, "refresh_token");
    if (!refresh) return false;

    HttpRequest request;
    request.method = "POST";
    request.url = endpoints::codexTokenURL(platform.settings);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = tokenRequestBody(*refresh);
    request.timeout = kTokenTimeout;

    auto response = platform.http.send(request);
    if (!response || response->status != 200) return false;
    auto answer = json::parseObject(response->body);
    if (!answer) return false;
    auto newAccess = json::stringMember(*answer, "access_token");
    if (!newAccess) return false;

    credentials.accessToken = *newAccess;
    credentials.tokens["access_token"] = *newAccess;
    if (auto newRefresh = json::stringMember(*answer, "refresh_token")) {
        credentials.tokens["refresh_token"] = *newRefresh;
    }
    if (auto newId = json::stringMember(*answer, "id_token")) {
        credentials.tokens["id_token"] = *newId;
    }
    credentials.root["tokens"] = credentials.tokens;
    credentials.root["last_refresh"] = FormatUtil::iso8601Fractional(platform.clock.now());

    // The Codex tool reads the same file; if this write fails it simply refreshes again later.
    files::replaceAtomicallyOwnerOnly(credentialsPath(platform.home),
                                      json::dumpPretty(credentials.root));
    return true;
}

}  // namespace tarvenix::CodexProvider
