#include "claude/claude_refresh.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "build_config.h"
#include "claude/claude_stores.h"
#include "claude/percent_encoding.h"
#include "credentials/token_exchange.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "settings/endpoints.h"

namespace tarvenix::ClaudeProvider {

namespace {

HttpRequest tokenRequest(const std::string& refreshToken, const Platform& platform) {
    std::string encoded = PercentEncoding::encodeAllButAlphanumerics(refreshToken);
    HttpRequest request;
    request.method = "POST";
    request.url = Endpoints::claudeTokenURL(platform.settings);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = "grant_type=refresh_token&refresh_token=" + encoded +
                   "&client_id=" + Build::kClaudeClientId;
    request.timeout = std::chrono::seconds(60);
    return request;
}

// Whole milliseconds, as the Claude Code tool writes them. An instant no 64-bit count can hold
// stays a double, which the writer refuses, so such a session is never stored without expiry.
Json::OrderedJson expiresAtValue(double millis) {
    if (std::isfinite(millis) && std::fabs(millis) < 9.0e18) {
        return static_cast<std::int64_t>(std::llround(millis));
    }
    return millis;
}

}  // namespace

Exchange exchange(const Lineage& lineage, const Platform& platform) {
    std::optional<std::string> refreshToken = Json::stringMember(lineage.oauth, "refreshToken");
    if (!refreshToken) return Exchange{};

    TokenExchange::Trade trade =
        TokenExchange::trade(platform.http, tokenRequest(*refreshToken, platform));
    Exchange exchanged;
    exchanged.result = TokenExchange::resultOf<Exchange::Result>(trade.kind);
    exchanged.status = trade.status;
    exchanged.failure = trade.failure;
    if (trade.kind != TokenExchange::Trade::Kind::granted) return exchanged;
    const Json::Json& answer = trade.answer;

    Json::OrderedJson oauth = lineage.oauth;
    oauth["accessToken"] = *Json::stringMember(answer, "access_token");
    if (auto newRefreshToken = Json::stringMember(answer, "refresh_token")) {
        oauth["refreshToken"] = *newRefreshToken;
    }
    if (auto expiresIn = Json::numberMember(answer, "expires_in")) {
        oauth["expiresAt"] = expiresAtValue((platform.clock.now() + *expiresIn) * 1000.0);
    }
    Json::OrderedJson creds = lineage.creds;
    creds[std::string(ClaudeStores::kOauthMember)] = oauth;
    exchanged.renewed = Lineage{std::move(creds), std::move(oauth), lineage.source};
    return exchanged;
}

}  // namespace tarvenix::ClaudeProvider
