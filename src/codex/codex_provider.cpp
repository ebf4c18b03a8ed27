#include "codex/codex_provider.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <string_view>

#include "credentials/budgeted_keyring.h"
#include "credentials/token_exchange.h"
#include "credentials/tool_folders.h"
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
constexpr std::string_view kNoCredentialsIn = "No encontré credenciales de Codex en ";
constexpr std::string_view kNoCredentialsInAdvice = ". Ejecuta `codex login` en una terminal.";
constexpr std::string_view kKeyringLocked =
    "El llavero está bloqueado: desbloquéalo para que Tarvenix lea la sesión de Codex.";

std::optional<HttpResponse> callUsage(const Platform& platform, const CodexCredentials& session) {
    HttpRequest request;
    request.method = "GET";
    request.url = Endpoints::codexUsageURL(platform.settings);
    request.headers.emplace_back("Authorization", "Bearer " + session.accessToken);
    if (session.accountId) request.headers.emplace_back("chatgpt-account-id", *session.accountId);
    request.headers.emplace_back("User-Agent", "Tarvenix/1.0");
    request.timeout = kUsageTimeout;
    HttpFailure failure = HttpFailure::other;
    std::optional<HttpResponse> response = platform.http.send(request, &failure);
    if (!response) {
        platform.diagnostics.debug("codex: consulta de uso: " + exchangeStatusText(0, failure));
    }
    return response;
}

std::string decimal(long value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

ServiceUsage failure(long status) {
    ServiceUsage usage;
    usage.error = "No pude consultar el uso de Codex (HTTP " + decimal(status) +
                  "). Ejecuta `codex login` si persiste.";
    return usage;
}

// Logging in again cannot help while the token endpoint is unreachable or overloaded.
ServiceUsage renewalUnavailable(long status) {
    ServiceUsage usage;
    usage.error = "No pude renovar la sesión de Codex (HTTP " + decimal(status) +
                  "). Lo intento de nuevo en la próxima actualización.";
    return usage;
}

bool refused(const std::optional<HttpResponse>& response) {
    return response && (response->status == 401 || response->status == 403);
}

// Names the folder searched when it is not the one everybody would look in first.
std::string noCredentials(const Platform& platform) {
    const std::filesystem::path folder = platform.codexFolder();
    if (isSameFolder(folder, defaultCodexFolder(platform.home))) return std::string(kNoCredentials);
    return std::string(kNoCredentialsIn) + folder.string() + std::string(kNoCredentialsInAdvice);
}

// The stored session when it no longer holds the access token that was refused: the Codex tool
// or another process of ours renewed or logged in since it was read.
std::optional<CodexCredentials> newerInStore(const Platform& platform,
                                             const std::string& refusedToken) {
    auto stored = loadCredentials(platform);
    if (!stored || stored->accessToken == refusedToken) return std::nullopt;
    return stored;
}

ServiceUsage fetchWith(const Platform& platform, std::optional<CodexCredentials> credentials,
                       const std::optional<std::string>& fileHolds, bool sawLocked,
                       std::vector<std::string>& warnings) {
    if (!credentials) {
        ServiceUsage usage;
        // The session exists; only the keyring it sits in keeps it from us.
        usage.error = sawLocked ? std::string(kKeyringLocked) : noCredentials(platform);
        return usage;
    }

    auto response = callUsage(platform, *credentials);
    if (!response) return failure(0);
    if (refused(response) && !fileHolds) {
        if (auto stored = newerInStore(platform, credentials->accessToken)) {
            credentials = std::move(stored);
            response = callUsage(platform, *credentials);
            if (!response) return failure(0);
        }
    }
    if (refused(response)) {
        const long refusedStatus = response->status;
        const std::string refusedToken = credentials->accessToken;
        TokenRefresh renewal = refreshToken(*credentials, platform, fileHolds);
        platform.diagnostics.debug("codex: intercambio del token de renovación: " +
                                   exchangeStatusText(renewal.status, renewal.failure));
        warnings.insert(warnings.end(), renewal.warnings.begin(), renewal.warnings.end());
        switch (renewal.result) {
            case TokenRefresh::Result::granted:
                break;
            case TokenRefresh::Result::refused:
                // With rotating refresh tokens a sibling that traded this one first holds the live
                // session; it is about to write it, if it has not already.
                if (auto stored = TokenExchange::awaitSiblingRenewal(
                        [&] { return newerInStore(platform, refusedToken); })) {
                    credentials = std::move(stored);
                    break;
                }
                return failure(refusedStatus);
            case TokenRefresh::Result::unavailable:
                return renewalUnavailable(renewal.status);
            case TokenRefresh::Result::otherAnswer:
            case TokenRefresh::Result::noRefreshToken:
                return failure(refusedStatus);
        }
        response = callUsage(platform, *credentials);
        if (!response) return failure(0);
    }
    if (response->status != 200) return failure(response->status);

    auto answer = Json::parseObject(response->body);
    if (!answer) return failure(200);

    ServiceUsage usage;
    if (auto plan = Json::stringMember(*answer, "plan_type"); plan && !plan->empty()) {
        usage.planBadge = capitalizeFirstCharacter(*plan);
    }
    const Instant now = platform.clock.now();
    usage.rows = parseRows(*answer, now);
    usage.updatedAt = now;
    return usage;
}

}  // namespace

ServiceUsage fetch(const Platform& outer) {
    // A keyring that does not answer costs this fetch one wait, not one per call.
    BudgetedKeyring keyring(outer.keyring);
    const Platform platform = outer.withKeyring(keyring);
    std::vector<std::string> warnings;
    std::optional<CodexCredentials> credentials;
    std::optional<std::string> fileHolds;
    bool sawLocked = false;
    if (auto kept = retryPendingWrite(platform, warnings)) {
        credentials = std::move(kept->credentials);
        fileHolds = std::move(kept->fileHolds);
    } else {
        credentials = loadCredentials(platform, &sawLocked);
    }
    ServiceUsage usage =
        fetchWith(platform, std::move(credentials), fileHolds, sawLocked, warnings);
    usage.warnings = std::move(warnings);
    return usage;
}

}  // namespace tarvenix::CodexProvider
