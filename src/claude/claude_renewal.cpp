#include "claude/claude_renewal.h"

#include <algorithm>
#include <string>

#include "claude/claude_persist.h"
#include "claude/claude_stores.h"
#include "claude/claude_tool_lock.h"
#include "credentials/accounts.h"
#include "credentials/deadline.h"
#include "credentials/digest.h"
#include "credentials/service_faults.h"
#include "credentials/sibling_wait.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/keyring.h"

namespace tarvenix::ClaudeProvider {

namespace {

constexpr std::string_view kService = Services::kClaude.name;
// What a renewed document may grow by over the one it replaces.
constexpr std::size_t kRoomToGrow = 4096;

}  // namespace

std::optional<std::string> freshAccessToken(const std::vector<Lineage>& lineages,
                                            const Platform& platform,
                                            const std::optional<std::string>& refused) {
    const double nowMillis = platform.clock.now() * 1000.0;
    auto fresh = std::find_if(lineages.begin(), lineages.end(), [&](const Lineage& lineage) {
        return ClaudeStores::usableAt(lineage.oauth, nowMillis) &&
               (!refused || Json::stringMember(lineage.oauth, "accessToken") != refused);
    });
    if (fresh == lineages.end()) return std::nullopt;
    return Json::stringMember(fresh->oauth, "accessToken");
}

// One pass of trades under the lock, and what the caller needs to know of it afterwards.
struct Renewal::Attempt {
    Result result;
    bool refused = false;
};

Renewal::Renewal(const Platform& platform) : platform_(platform) {
    if (platform_.pending)
        pending_ = platform_.pending->get(Accounts::pendingKey(platform_, ServiceId::claude));
}

std::optional<Lineage> Renewal::retryPending() {
    if (!pending_) return std::nullopt;
    std::optional<Json::OrderedJson> document = Json::parseOrderedObject(pending_->document);
    std::optional<Lineage> lineage =
        document ? ClaudeStores::lineageOf(std::move(*document), Source::pending) : std::nullopt;
    if (!lineage) {
        forgetPending();
        return std::nullopt;
    }
    WriteBack::Written written = retryKept(*lineage, *pending_, platform_);
    addWarnings(written.warnings);
    // Written, or replaced meanwhile by a login: either way no store waits for it any more.
    pending_ = std::move(written.kept);
    if (!pending_) return std::nullopt;
    return lineage;
}

void Renewal::forgetPending() {
    if (platform_.pending)
        platform_.pending->drop(Accounts::pendingKey(platform_, ServiceId::claude));
    pending_.reset();
}

void Renewal::addWarnings(const std::vector<std::string>& warnings) {
    warnings_.insert(warnings_.end(), warnings.begin(), warnings.end());
}

std::optional<std::string> Renewal::declinedFor(const Lineage& lineage,
                                                const StoredSessions& stored) const {
    const std::size_t bytes = Json::dumpCompact(lineage.creds).size() + kRoomToGrow;
    std::optional<std::string> declined;
    for (auto& [source, store] : ClaudeStores::sessionStores(platform_)) {
        const bool receives = store->ours()
                                  ? platform_.keyring.present()
                                  : std::find(stored.holders.begin(), stored.holders.end(),
                                              source) != stored.holders.end();
        if (!receives) continue;
        std::optional<SessionStore::WriteError> error = store->prepare(bytes);
        if (!error) return std::nullopt;
        if (!declined) {
            declined = ServiceFaults::renewalDeclined(kService, store->place(), error->reason);
        }
    }
    return declined;
}

std::string Renewal::accessTokenAfterGrant(const Lineage& renewed) {
    WriteBack::Written written = persistRenewal(renewed, platform_);
    addWarnings(written.warnings);
    pending_ = std::move(written.kept);
    if (auto token = freshTokenInPlace(written, platform_)) return *token;
    return Json::stringMember(renewed.oauth, "accessToken").value_or("");
}

Renewal::Attempt Renewal::tradeUnderLock(const std::optional<std::string>& rejected) {
    const auto deadline = std::chrono::steady_clock::now() + platform_.lockWait;
    // While the tool trades its refresh token, a trade of ours would spend the same one.
    const bool toolFree = ClaudeToolLock::awaitFree(platform_, remainingUntil(deadline));
    const FileLock lock(ClaudeStores::lockFile(platform_), remainingUntil(deadline));

    // Whoever held the lock may have renewed meanwhile.
    std::optional<Lineage> kept;
    if (pending_) {
        if (auto document = Json::parseOrderedObject(pending_->document)) {
            kept = ClaudeStores::lineageOf(std::move(*document), Source::pending);
        }
    }
    const StoredSessions stored = readSessions(platform_);
    const std::vector<Lineage> lineages = usableLineages(stored, kept);
    Attempt attempt;
    if (auto token = freshAccessToken(lineages, platform_, rejected)) {
        attempt.result.accessToken = token;
        return attempt;
    }
    if (!toolFree || lock.state() == FileLock::State::busy) {
        attempt.result.error = ServiceFaults::otherProgramRenewing(kService);
        return attempt;
    }

    for (const Lineage& lineage : lineages) {
        std::optional<std::string> refreshToken = Json::stringMember(lineage.oauth, "refreshToken");
        if (!refreshToken || refreshToken->empty() || !traded_.insert(*refreshToken).second) {
            continue;
        }
        if (auto declined = declinedFor(lineage, stored)) {
            attempt.result.error = declined;
            return attempt;
        }
        Exchange traded = exchange(lineage, platform_);
        platform_.diagnostics.debug("claude: intercambio del token de renovación: " +
                                    exchangeStatusText(traded.status, traded.failure));
        switch (traded.result) {
            case Exchange::Result::granted: {
                Lineage renewed = std::move(*traded.renewed);
                renewed.succeeds = {sha256Hex(*refreshToken)};
                renewed.succeeds.insert(renewed.succeeds.end(), lineage.succeeds.begin(),
                                        lineage.succeeds.end());
                attempt.result = Result{accessTokenAfterGrant(renewed), std::nullopt};
                return attempt;
            }
            case Exchange::Result::refused:
                attempt.refused = true;
                break;
            case Exchange::Result::unavailable:
                attempt.result.error =
                    ServiceFaults::renewalUnavailable(kService, traded.status, traded.failure);
                break;
            case Exchange::Result::otherAnswer:
            case Exchange::Result::noRefreshToken:
                break;
        }
    }
    return attempt;
}

std::optional<std::string> Renewal::awaitSibling(const std::optional<std::string>& rejected) {
    return SiblingWait::await(
        [&] { return freshAccessToken(loadLineages(platform_), platform_, rejected); },
        [&] {
            return ClaudeToolLock::held(platform_) ||
                   FileLock::heldElsewhere(ClaudeStores::lockFile(platform_));
        },
        platform_.clock);
}

Renewal::Result Renewal::renew(const std::optional<std::string>& rejected) {
    Attempt attempt = tradeUnderLock(rejected);
    if (attempt.result.accessToken || !attempt.refused) return attempt.result;
    if (auto token = awaitSibling(rejected)) return Result{token, std::nullopt};
    return attempt.result;
}

}  // namespace tarvenix::ClaudeProvider
