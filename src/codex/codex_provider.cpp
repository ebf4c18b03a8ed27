#include "codex/codex_provider.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <string_view>

#include "model/text_case.h"
#include "platform/clock.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"
#include "platform/platform.h"

namespace tarvenix::CodexProvider {

namespace {

constexpr std::chrono::milliseconds kUsageTimeout{60'000};
constexpr std::string_view kNoCredentials =
    "No encontré credenciales de Codex. Ejecuta `codex login` en una terminal.";

std::optional<HttpResponse> callUsage(const Platform& platform, const std::string& accessToken,
                                      const std::optional<std::string>& accountId) {
    HttpRequest request;
    request.method = "GET";
    request.url = endpoints::codexUsageURL(platform.settings);
    request.headers.emplace_back("Authorization", "Bearer " + accessToken);
    if (accountId) request.headers.emplace_back("chatgpt-account-id", *accountId);
    request.headers.emplace_back("User-Agent", "Tarvenix/1.0");
    request.timeout = kUsageTimeout;
    return platform.http.send(request);
}

ServiceUsage failure(long status) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, status).ptr;
    ServiceUsage usage;
    usage.error = "No pude consultar el uso de Codex (HTTP " + std::string(digits, end) +
                  "). Ejecuta `codex login` si persiste.";
    return usage;
}

}  // namespace

ServiceUsage fetch(const Platform& platform) {
    auto credentials = loadCredentials(platform.home);
    if (!credentials) {
        ServiceUsage usage;
        usage.error = std::string(kNoCredentials);
        return usage;
    }

    auto response = callUsage(platform, credentials->accessToken, credentials->accountId);
    if (!response) return failure(0);
    if (response->status == 401 || response->status == 403) {
        if (!refreshToken(*credentials, platform)) return failure(response->status);
        response = callUsage(platform, credentials->accessToken, credentials->accountId);
        if (!response) return failure(0);
    }
    if (response->status != 200) return failure(response->status);

    auto answer = json::parseObject(response->body);
    if (!answer) return failure(200);

    ServiceUsage usage;
    if (auto plan = json::stringMember(*answer, "plan_type"); plan && !plan->empty()) {
        usage.planBadge = capitalizeFirstCharacter(*plan);
    }
    const Instant now = platform.clock.now();
    usage.rows = parseRows(*answer, now);
    usage.updatedAt = now;
    return usage;
}

}  // namespace tarvenix::CodexProvider
