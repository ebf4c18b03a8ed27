#include "codex/codex_provider.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <variant>

#include "credentials/budgeted_keyring.h"
#include "credentials/platform.h"
#include "credentials/service_faults.h"
#include "credentials/service_request.h"
#include "credentials/tool_folders.h"
#include "model/number_text.h"
#include "model/text_case.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "settings/endpoints.h"

namespace tarvenix::CodexProvider {

namespace {

constexpr std::chrono::milliseconds kUsageTimeout{60'000};
constexpr std::string_view kNoCredentials =
    "No encontré credenciales de Codex. Ejecuta `codex login` en una terminal.";
constexpr std::string_view kNoCredentialsIn = "No encontré credenciales de Codex en ";
constexpr std::string_view kNoCredentialsInAdvice = ". Ejecuta `codex login` en una terminal.";
constexpr std::string_view kKeyringLocked =
    "El llavero está bloqueado: desbloquéalo para que Tarvenix lea la sesión de Codex.";

HttpOutcome callUsage(const Platform& platform, const CodexCredentials& session) {
    HttpRequest request;
    request.method = "GET";
    request.url = Endpoints::codexUsageURL(platform.settings);
    request.headers.emplace_back("Authorization", "Bearer " + session.accessToken);
    if (session.accountId) request.headers.emplace_back("chatgpt-account-id", *session.accountId);
    request.headers.emplace_back("User-Agent", "Tarvenix/1.0");
    request.timeout = kUsageTimeout;
    return askService(platform, request, "codex: consulta de uso");
}

ServiceUsage failed(std::string text) {
    ServiceUsage usage;
    usage.error = std::move(text);
    return usage;
}

// Logging in again helps only when the session itself was refused; a busy or failing service
// is asked again at the next refresh.
ServiceUsage failure(const HttpOutcome& answer) {
    if (!answer.response)
        return failed(ServiceFaults::usageUnanswered(Services::kCodex.name, answer.failure));
    const long status = answer.response->status;
    std::string text =
        "No pude consultar el uso de Codex (HTTP " + NumberText::decimal(status) + ").";
    if (status == 401 || status == 403) {
        text += " Ejecuta `codex login` si persiste.";
    } else if (status == 429 || (status >= 500 && status <= 599)) {
        text += " Lo intento de nuevo en la próxima actualización.";
    }
    return failed(std::move(text));
}

// A session the token endpoint will not renew, or none at all: only signing in again helps.
ServiceUsage signedOut(ServiceUsage usage) {
    usage.errorKind = ErrorKind::signedOut;
    return usage;
}

bool refused(const HttpOutcome& answer) {
    return answer.response && (answer.response->status == 401 || answer.response->status == 403);
}

// Names the folder searched when it is not the one everybody would look in first.
std::string noCredentials(const Platform& platform) {
    const std::filesystem::path folder = platform.codexFolder();
    if (!platform.firstAccount)
        return ServiceFaults::noCredentialsIn(Services::kCodex.name,
                                              folderText(folder, platform.home));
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

// Renews the refused session. The session to ask with, or the record's error.
std::variant<CodexCredentials, ServiceUsage> renewed(CodexCredentials credentials,
                                                     const Platform& platform,
                                                     const std::optional<std::string>& fileHolds,
                                                     const HttpOutcome& refusal,
                                                     std::vector<std::string>& warnings) {
    const std::string refusedToken = credentials.accessToken;
    TokenRefresh renewal = refreshToken(credentials, platform, fileHolds);
    platform.diagnostics.debug("codex: intercambio del token de renovación: " +
                               exchangeStatusText(renewal.status, renewal.failure));
    warnings.insert(warnings.end(), renewal.warnings.begin(), renewal.warnings.end());
    switch (renewal.result) {
        case TokenRefresh::Result::granted:
        case TokenRefresh::Result::foundInStore:
            return credentials;
        case TokenRefresh::Result::refused:
            // With rotating refresh tokens a sibling that traded this one first holds the live
            // session; it is about to write it, if it has not already.
            if (auto stored = awaitSiblingSession(platform, refusedToken)) return *stored;
            return signedOut(failure(refusal));
        case TokenRefresh::Result::unavailable:
            return failed(ServiceFaults::renewalUnavailable(Services::kCodex.name, renewal.status,
                                                            renewal.failure));
        case TokenRefresh::Result::lockBusy:
            return failed(ServiceFaults::otherProgramRenewing(Services::kCodex.name));
        case TokenRefresh::Result::declined:
            return failed(renewal.declined);
        case TokenRefresh::Result::noRefreshToken:
            return signedOut(failure(refusal));
        case TokenRefresh::Result::otherAnswer:
            break;
    }
    return failure(refusal);
}

ServiceUsage fetchWith(const Platform& platform, std::optional<CodexCredentials> credentials,
                       const std::optional<std::string>& fileHolds, bool sawLocked,
                       std::vector<std::string>& warnings) {
    // A session there but locked away is not a missing one, and the last numbers still hold.
    if (!credentials) {
        if (std::optional<std::string> unusable = unusableSession(platform)) {
            return signedOut(failed(*unusable));
        }
        if (sawLocked) return failed(std::string(kKeyringLocked));
        return signedOut(failed(noCredentials(platform)));
    }

    HttpOutcome answer = callUsage(platform, *credentials);
    if (refused(answer) && !fileHolds) {
        if (auto stored = newerInStore(platform, credentials->accessToken)) {
            credentials = std::move(stored);
            answer = callUsage(platform, *credentials);
        }
    }
    if (refused(answer)) {
        auto next = renewed(*credentials, platform, fileHolds, answer, warnings);
        if (auto* error = std::get_if<ServiceUsage>(&next)) return std::move(*error);
        answer = callUsage(platform, std::get<CodexCredentials>(next));
    }
    if (!answer.response || answer.response->status != 200) return failure(answer);

    auto parsed = Json::parseObject(answer.response->body);
    if (!parsed) return failure(answer);

    ServiceUsage usage;
    if (auto plan = Json::stringMember(*parsed, "plan_type"); plan && !plan->empty()) {
        usage.planBadge = capitalizeFirstCharacter(*plan);
    }
    const Instant now = platform.clock.now();
    usage.rows = parseRows(*parsed, now);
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
