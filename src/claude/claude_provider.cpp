#include "claude/claude_provider.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>

#include "claude/claude_lineages.h"
#include "claude/claude_renewal.h"
#include "claude/claude_rows.h"
#include "claude/claude_stores.h"
#include "credentials/budgeted_keyring.h"
#include "credentials/tool_folders.h"
#include "model/text_case.h"
#include "platform/clock.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"

namespace tarvenix::ClaudeProvider {

namespace {

constexpr const char* kMissingCredentials =
    "Sin credenciales de Claude Code. Abre `claude` en una terminal e inicia sesión (/login).";
constexpr const char* kMissingCredentialsIn = "Sin credenciales de Claude Code en ";
constexpr const char* kMissingCredentialsInAdvice =
    ". Abre `claude` en una terminal e inicia sesión (/login).";
constexpr const char* kKeyringLocked =
    "El llavero está bloqueado: desbloquéalo para que Tarvenix lea la sesión de Claude Code.";
constexpr const char* kSessionExpired =
    "Sesión de Claude Code expirada. Abre `claude` en una terminal, ejecuta /login y luego pulsa "
    "↻ aquí.";

std::string decimal(long value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

std::string statusError(long status) {
    return "No pude consultar el uso de Claude (HTTP " + decimal(status) + ").";
}

// Logging in again cannot help while the token endpoint is unreachable or overloaded.
std::string renewalUnavailable(long status) {
    return "No pude renovar la sesión de Claude Code (HTTP " + decimal(status) +
           "). Lo intento de nuevo en la próxima actualización.";
}

// Names the folder searched when it is not the one everybody would look in first.
std::string missingCredentials(const Platform& platform) {
    const std::filesystem::path folder = platform.claudeFolder();
    if (isSameFolder(folder, defaultClaudeFolder(platform.home))) return kMissingCredentials;
    return kMissingCredentialsIn + folder.string() + kMissingCredentialsInAdvice;
}

std::optional<HttpResponse> callUsage(const std::string& accessToken, const Platform& platform) {
    HttpRequest request;
    request.method = "GET";
    request.url = Endpoints::claudeUsageURL(platform.settings);
    request.headers = {{"Authorization", "Bearer " + accessToken},
                       {"anthropic-beta", "oauth-2025-04-20"}};
    request.timeout = std::chrono::seconds(60);
    HttpFailure failure = HttpFailure::other;
    std::optional<HttpResponse> response = platform.http.send(request, &failure);
    if (!response) {
        platform.diagnostics.debug("claude: consulta de uso: " + exchangeStatusText(0, failure));
    }
    return response;
}

// The stored copies, with a session kept from an earlier fetch among them.
std::vector<Lineage> lineagesWith(const std::optional<Lineage>& pending, const Platform& platform,
                                  bool* sawLocked = nullptr) {
    std::vector<Lineage> lineages = loadLineages(platform, sawLocked);
    if (pending) {
        // Ahead of equal expiries: it is the copy that is known to be live.
        lineages.insert(lineages.begin(), *pending);
        std::stable_sort(lineages.begin(), lineages.end(), [](const Lineage& a, const Lineage& b) {
            return ClaudeStores::expiresAtMillis(a.oauth) > ClaudeStores::expiresAtMillis(b.oauth);
        });
    }
    return lineages;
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
    std::optional<Json::Json> answer = Json::parseObject(response->body);
    if (!answer) {
        usage.error = statusError(200);
        return;
    }
    usage.rows = parseRows(*answer);
    usage.updatedAt = platform.clock.now();
}

ServiceUsage fetchWith(const Platform& platform, Renewal& renewal) {
    ServiceUsage usage;
    const std::optional<Lineage> pending = renewal.retryPending();
    bool locked = false;
    std::vector<Lineage> lineages = lineagesWith(pending, platform, &locked);
    if (lineages.empty()) {
        // The session exists; only the keyring it sits in keeps it from us.
        usage.error = locked ? kKeyringLocked : missingCredentials(platform);
        return usage;
    }
    // The badge belongs to the session that expires last and stays whatever happens next.
    if (auto plan = Json::stringMember(lineages.front().oauth, "subscriptionType");
        plan && !plan->empty()) {
        usage.planBadge = capitalizeFirstCharacter(*plan);
    }

    std::optional<std::string> token = freshAccessToken(lineages, platform);
    if (!token) {
        Renewal::Result renewed = renewal.renew(lineages);
        if (!renewed.accessToken) {
            usage.error = renewed.unavailableStatus ? renewalUnavailable(*renewed.unavailableStatus)
                                                    : kSessionExpired;
            return usage;
        }
        token = renewed.accessToken;
    }

    std::optional<HttpResponse> response = callUsage(*token, platform);
    if (response && response->status == 401) {
        // Once per fetch: read the stores afresh. A token the tool or a sibling put there
        // meanwhile is tried first; otherwise every lineage is renewed, whatever its expiry.
        renewal.rejected(*token);
        lineages = lineagesWith(pending, platform);
        if (lineages.empty()) {
            usage.error = statusError(401);
            return usage;
        }
        std::optional<std::string> next = freshAccessToken(lineages, platform, *token);
        if (!next) {
            Renewal::Result renewed = renewal.renew(lineages);
            if (!renewed.accessToken) {
                usage.error = renewed.unavailableStatus
                                  ? renewalUnavailable(*renewed.unavailableStatus)
                                  : statusError(401);
                return usage;
            }
            next = renewed.accessToken;
        }
        response = callUsage(*next, platform);
    }
    takeAnswer(response, platform, usage);
    return usage;
}

}  // namespace

ServiceUsage fetch(const Platform& outer) {
    // A keyring that does not answer costs this fetch one wait, not one per call.
    BudgetedKeyring keyring(outer.keyring);
    const Platform platform = outer.withKeyring(keyring);
    Renewal renewal(platform);
    ServiceUsage usage = fetchWith(platform, renewal);
    if (!keyring.responsive()) {
        platform.diagnostics.debug(
            "claude: el llavero no respondió en 5 s; no se le preguntó "
            "más en esta actualización");
    }
    usage.warnings = renewal.warnings();
    return usage;
}

}  // namespace tarvenix::ClaudeProvider
