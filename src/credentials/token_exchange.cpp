#include "credentials/token_exchange.h"

namespace tarvenix::TokenExchange {

Trade trade(HttpClient& http, const HttpRequest& request) {
    Trade result;
    HttpFailure failure = HttpFailure::other;
    const std::optional<HttpResponse> response = http.send(request, &failure);
    if (!response) {
        result.failure = failure;
        return result;
    }
    result.status = response->status;
    if (worthRetrying(response)) return result;
    if (result.status == 400 || result.status == 401) {
        result.kind = Trade::Kind::refused;
        return result;
    }
    std::optional<Json::Json> answer;
    if (result.status == 200) answer = Json::parseObject(response->body);
    if (!answer || !Json::stringMember(*answer, "access_token")) {
        result.kind = Trade::Kind::otherAnswer;
        return result;
    }
    result.kind = Trade::Kind::granted;
    result.answer = std::move(*answer);
    return result;
}

}  // namespace tarvenix::TokenExchange
