#include <chrono>
#include <optional>
#include <string>

#include "build_config.h"
#include "claude/claude_provider.h"
#include "claude/claude_stores.h"
#include "claude/percent_encoding.h"
#include "platform/clock.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"

namespace tarvenix::ClaudeProvider {

namespace {

HttpRequest tokenRequest(const std::string& refreshToken, const Platform& platform) {
    std::string encoded = percent_encoding::encodeAllButAlphanumerics(refreshToken);
    HttpRequest request;
    request.method = "POST";
    request.url = endpoints::claudeTokenURL(platform.settings);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = "grant_type=refresh_token&refresh_token=" + encoded +
                   "&client_id=" + build::kClaudeClientId;
    request.timeout = std::chrono::seconds(60);
    return request;
}

}  // namespace

std::optional<Lineage> refresh(const Lineage& lineage, const Platform& platform) {
    std::optional<std::string> refreshToken = json::stringMember(lineage.oauth, "refreshToken");
    if (!refreshToken) return std::nullopt;

    std::optional<HttpResponse> response =
        platform.http.send(tokenRequest(*refreshToken, platform));
    if (!response || response->status != 200) return std::nullopt;
    std::optional<json::Json> answer = json::parseObject(response->body);
    if (!answer) return std::nullopt;
    std::optional<std::string> accessToken = json::stringMember(*answer, "access_token");
    if (!accessToken) return std::nullopt;

    json::OrderedJson oauth = lineage.oauth;
    oauth["accessToken"] = *accessToken;
    if (auto newRefreshToken = json::stringMember(*answer, "refresh_token")) {
        oauth["refreshToken"] = *newRefreshToken;
    }
    if (auto expiresIn = json::numberMember(*answer, "expires_in")) {
        oauth["expiresAt"] = (platform.clock.now() + *expiresIn) * 1000.0;
    }
    json::OrderedJson creds = lineage.creds;
    creds[std::string(claude_stores::kOauthMember)] = oauth;

    persist(creds, platform);
    return Lineage{std::move(creds), std::move(oauth)};
}

}  // namespace tarvenix::ClaudeProvider
