#include "claude/claude_provider.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>

#include "claude/claude_stores.h"
#include "model/text_case.h"
#include "platform/clock.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"

namespace tarvenix::ClaudeProvider {

namespace {

constexpr const char* kMissingCredentials =
    "Sin credenciales de Claude Code. Abre `claude` en una terminal e inicia sesión (/login).";
constexpr const char* kSessionExpired =
    "Sesión de Claude Code expirada. Abre `claude` en una terminal, ejecuta /login y luego pulsa "
    "↻ aquí.";

// A token is used as it is only while it has more than five minutes left.
constexpr double kFreshnessMarginMillis = 300'000;

std::string statusError(long status) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, status);
    return "No pude consultar el uso de Claude (HTTP " + std::string(digits, result.ptr) + ").";
}

std::optional<HttpResponse> callUsage(const std::string& accessToken, const Platform& platform) {
    HttpRequest request;
    request.method = "GET";
    request.url = endpoints::claudeUsageURL(platform.settings);
    request.headers = {{"Authorization", "Bearer " + accessToken},
                       {"anthropic-beta", "oauth-2025-04-20"}};
    request.timeout = std::chrono::seconds(60);
    return platform.http.send(request);
}

// The access token of the first lineage that a refresh renews, trying them in order.
std::optional<std::string> renewFirst(const std::vector<Lineage>& lineages,
                                      const Platform& platform) {
    for (const Lineage& lineage : lineages) {
        if (auto renewed = refresh(lineage, platform)) {
            return json::stringMember(renewed->oauth, "accessToken");
        }
    }
    return std::nullopt;
}

std::optional<std::string> freshToken(const std::vector<Lineage>& lineages,
                                      const Platform& platform) {
    const double nowMillis = platform.clock.now() * 1000.0;
    auto fresh = std::find_if(lineages.begin(), lineages.end(), [&](const Lineage& lineage) {
        return claude_stores::expiresAtMillis(lineage.oauth) > nowMillis + kFreshnessMarginMillis;
    });
    if (fresh == lineages.end()) return std::nullopt;
    return json::stringMember(fresh->oauth, "accessToken");
}

// Fills the record from a usage answer that is final: no further re-authorisation follows.
void takeAnswer(const std::optional<HttpResponse>& response, const Platform& platform,
                ServiceUsage& usage) {
    if (!response) {
        usage.error = statusError(0);
        return;
    }
    if (response->status != 200) {
        usage.error = statusError(response->status);
        return;
    }
    std::optional<json::Json> answer = json::parseObject(response->body);
    if (!answer) {
        usage.error = statusError(200);
        return;
    }
    usage.rows = parseRows(*answer);
    usage.updatedAt = platform.clock.now();
}

}  // namespace

ServiceUsage fetch(const Platform& platform) {
    ServiceUsage usage;
    std::vector<Lineage> lineages = loadLineages(platform);
    if (lineages.empty()) {
        usage.error = kMissingCredentials;
        return usage;
    }
    // The badge belongs to the session that expires last and stays whatever happens next.
    if (auto plan = json::stringMember(lineages.front().oauth, "subscriptionType");
        plan && !plan->empty()) {
        usage.planBadge = capitalizeFirstCharacter(*plan);
    }

    std::optional<std::string> token = freshToken(lineages, platform);
    if (!token) token = renewFirst(lineages, platform);
    if (!token) {
        usage.error = kSessionExpired;
        return usage;
    }

    std::optional<HttpResponse> response = callUsage(*token, platform);
    if (response && response->status == 401) {
        // Once per fetch: read the stores afresh (the tool may have renewed meanwhile) and renew
        // regardless of expiry.
        std::optional<std::string> renewed = renewFirst(loadLineages(platform), platform);
        if (!renewed) {
            usage.error = statusError(401);
            return usage;
        }
        response = callUsage(*renewed, platform);
    }
    takeAnswer(response, platform, usage);
    return usage;
}

}  // namespace tarvenix::ClaudeProvider
