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
#include "platform/endpoints.h"
#include "platform/http_client.h"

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

Exchange outcome(Exchange::Result result, long status) {
    Exchange exchanged;
    exchanged.result = result;
    exchanged.status = status;
    return exchanged;
}

}  // namespace

Exchange exchange(const Lineage& lineage, const Platform& platform) {
    std::optional<std::string> refreshToken = Json::stringMember(lineage.oauth, "refreshToken");
    if (!refreshToken) return Exchange{};

    HttpFailure failure = HttpFailure::other;
    std::optional<HttpResponse> response =
        platform.http.send(tokenRequest(*refreshToken, platform), &failure);
    if (!response) {
        Exchange unanswered = outcome(Exchange::Result::unavailable, 0);
        unanswered.failure = failure;
        return unanswered;
    }
    const long status = response->status;
    if (TokenExchange::worthRetrying(response))
        return outcome(Exchange::Result::unavailable, status);
    if (status == 400 || status == 401) return outcome(Exchange::Result::refused, status);
    std::optional<Json::Json> answer;
    if (status == 200) answer = Json::parseObject(response->body);
    std::optional<std::string> accessToken =
        answer ? Json::stringMember(*answer, "access_token") : std::nullopt;
    if (!accessToken) return outcome(Exchange::Result::otherAnswer, status);

    Json::OrderedJson oauth = lineage.oauth;
    oauth["accessToken"] = *accessToken;
    if (auto newRefreshToken = Json::stringMember(*answer, "refresh_token")) {
        oauth["refreshToken"] = *newRefreshToken;
    }
    if (auto expiresIn = Json::numberMember(*answer, "expires_in")) {
        oauth["expiresAt"] = expiresAtValue((platform.clock.now() + *expiresIn) * 1000.0);
    }
    Json::OrderedJson creds = lineage.creds;
    creds[std::string(ClaudeStores::kOauthMember)] = oauth;
    Exchange granted = outcome(Exchange::Result::granted, status);
    granted.renewed = Lineage{std::move(creds), std::move(oauth), lineage.source};
    return granted;
}

}  // namespace tarvenix::ClaudeProvider
