#pragma once

#include <optional>

#include "platform/http_client.h"
#include "platform/json.h"

// What both providers do around a trade of a refresh token at a vendor's token endpoint.
namespace tarvenix::TokenExchange {

// No answer, a timeout, throttling or a server fault says nothing about the refresh token: the
// trade is worth trying again later, and logging in again would not help.
inline bool worthRetrying(const std::optional<HttpResponse>& response) {
    if (!response) return true;
    const long status = response->status;
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

// How the token endpoint answered one trade, read alike for both vendors.
// NOLINTNEXTLINE(bugprone-exception-escape): only a failed allocation throws while it is copied.
struct Trade {
    enum class Kind {
        granted,      // `answer` is an object with a string `access_token`
        refused,      // 400 or 401: the refresh token is spent or revoked
        unavailable,  // no answer, 408, 429 or 5xx: worth trying again later
        otherAnswer,  // any other answer, or one without a string access token
    };
    Kind kind = Kind::unavailable;
    long status = 0;                     // 0 when nothing came back
    std::optional<HttpFailure> failure;  // why nothing came back, for the diagnostics
    Json::Json answer;
};
Trade trade(HttpClient& http, const HttpRequest& request);

// The kind of a trade in a provider's own result type, whose values bear the same names.
template <class Result>
Result resultOf(Trade::Kind kind) {
    switch (kind) {
        case Trade::Kind::granted:
            return Result::granted;
        case Trade::Kind::refused:
            return Result::refused;
        case Trade::Kind::unavailable:
            return Result::unavailable;
        case Trade::Kind::otherAnswer:
            break;
    }
    return Result::otherAnswer;
}

}  // namespace tarvenix::TokenExchange
