#include "claude/claude_provider.h"

#include <chrono>
#include <optional>
#include <string>

#include "claude/claude_lineages.h"
#include "claude/claude_persist.h"
#include "claude/claude_renewal.h"
#include "claude/claude_rows.h"
#include "claude/claude_stores.h"
#include "credentials/budgeted_keyring.h"
#include "credentials/service_faults.h"
#include "credentials/service_request.h"
#include "credentials/tool_folders.h"
#include "model/number_text.h"
#include "model/text_case.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "settings/endpoints.h"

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

std::string statusError(long status) {
    return "No pude consultar el uso de Claude (HTTP " + NumberText::decimal(status) + ").";
}

// Names the folder searched when it is not the one everybody would look in first.
std::string missingCredentials(const Platform& platform) {
    const std::filesystem::path folder = platform.claudeFolder();
    if (!platform.firstAccount)
        return ServiceFaults::noCredentialsIn(Services::kClaude.name,
                                              folderText(folder, platform.home));
    if (isSameFolder(folder, defaultClaudeFolder(platform.home))) return kMissingCredentials;
    return kMissingCredentialsIn + folder.string() + kMissingCredentialsInAdvice;
}

HttpOutcome callUsage(const std::string& accessToken, const Platform& platform) {
    HttpRequest request;
    request.method = "GET";
    request.url = Endpoints::claudeUsageURL(platform.settings);
    request.headers = {{"Authorization", "Bearer " + accessToken},
                       {"anthropic-beta", "oauth-2025-04-20"}};
    request.timeout = std::chrono::seconds(60);
    return askService(platform, request, "claude: consulta de uso");
}

// Fills the record from a usage answer that is final: no further re-authorisation follows.
void takeAnswer(const HttpOutcome& answer, const Platform& platform, ServiceUsage& usage) {
    if (!answer.response) {
        usage.error = ServiceFaults::usageUnanswered("Claude", answer.failure);
        return;
    }
    if (answer.response->status != 200) {
        usage.error = statusError(answer.response->status);
        return;
    }
    std::optional<Json::Json> parsed = Json::parseObject(answer.response->body);
    if (!parsed) {
        usage.error = statusError(200);
        return;
    }
    usage.rows = parseRows(*parsed);
    usage.updatedAt = platform.clock.now();
}

// Brings the stores in line with the session about to be used: a session of ours that succeeds
// what a tool store holds, or that outlived the tool's dead mark, is written into the tool's
// stores; our own copy follows a session the tool holds.
void reconcile(const StoredSessions& stored, const Lineage& chosen, const Platform& platform,
               Renewal& renewal) {
    if (chosen.source == Source::ownKeyring) {
        renewal.addWarnings(repair(chosen, platform));
    } else if (chosen.source != Source::pending && stored.own) {
        followTool(chosen, platform);
    }
}

ServiceUsage fetchWith(const Platform& platform, Renewal& renewal) {
    ServiceUsage usage;
    const std::optional<Lineage> kept = renewal.retryPending();
    const StoredSessions stored = readSessions(platform);
    if (!stored.toolHoldsAny) {
        // The tool logged out (or never logged in): our copy does not outlive its session.
        if (stored.own) removeOwnCopy(platform);
        renewal.forgetPending();
        usage.error = missingCredentials(platform);
        usage.errorKind = ErrorKind::signedOut;
        return usage;
    }
    const std::vector<Lineage> lineages = usableLineages(stored, kept);
    if (lineages.empty()) {
        // A session there but locked away is not a missing one, and the last numbers still hold.
        usage.error = stored.toolHoldsDead ? kSessionExpired
                      : stored.locked      ? kKeyringLocked
                                           : missingCredentials(platform);
        if (stored.toolHoldsDead || !stored.locked) usage.errorKind = ErrorKind::signedOut;
        return usage;
    }
    reconcile(stored, lineages.front(), platform, renewal);
    // The badge belongs to the session in use and stays whatever happens next.
    if (auto plan = Json::stringMember(lineages.front().oauth, "subscriptionType");
        plan && !plan->empty()) {
        usage.planBadge = capitalizeFirstCharacter(*plan);
    }

    std::optional<std::string> token = freshAccessToken(lineages, platform);
    if (!token) {
        Renewal::Result renewed = renewal.renew();
        if (!renewed.accessToken) {
            usage.error = renewed.error.value_or(kSessionExpired);
            if (!renewed.error) usage.errorKind = ErrorKind::signedOut;
            return usage;
        }
        token = renewed.accessToken;
    }

    HttpOutcome answer = callUsage(*token, platform);
    if (answer.response && answer.response->status == 401) {
        // Once per fetch: a token the tool or a sibling stored meanwhile is tried first;
        // otherwise the session is renewed, whatever its expiry.
        Renewal::Result renewed = renewal.renew(*token);
        if (!renewed.accessToken) {
            usage.error = renewed.error.value_or(statusError(401));
            if (!renewed.error) usage.errorKind = ErrorKind::signedOut;
            return usage;
        }
        answer = callUsage(*renewed.accessToken, platform);
    }
    takeAnswer(answer, platform, usage);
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
