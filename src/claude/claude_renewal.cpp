#include "claude/claude_renewal.h"

#include <algorithm>
#include <string>

#include "claude/claude_persist.h"
#include "claude/claude_stores.h"
#include "credentials/token_exchange.h"
#include "platform/clock.h"

namespace tarvenix::ClaudeProvider {

namespace {

constexpr const char* kPendingKey = "claude";
// A token is used as it is only while it has more than five minutes left.
constexpr double kFreshnessMarginMillis = 300'000;

}  // namespace

std::optional<std::string> freshAccessToken(const std::vector<Lineage>& lineages,
                                            const Platform& platform,
                                            const std::optional<std::string>& refused) {
    const double nowMillis = platform.clock.now() * 1000.0;
    auto fresh = std::find_if(lineages.begin(), lineages.end(), [&](const Lineage& lineage) {
        return ClaudeStores::expiresAtMillis(lineage.oauth) > nowMillis + kFreshnessMarginMillis &&
               (!refused || Json::stringMember(lineage.oauth, "accessToken") != refused);
    });
    if (fresh == lineages.end()) return std::nullopt;
    return Json::stringMember(fresh->oauth, "accessToken");
}

Renewal::Renewal(const Platform& platform) : platform_(platform) {
    if (platform_.pending) pending_ = platform_.pending->get(kPendingKey);
}

std::optional<Lineage> Renewal::retryPending() {
    if (!pending_) return std::nullopt;
    std::optional<Json::OrderedJson> document = Json::parseOrderedObject(pending_->document);
    std::optional<Lineage> lineage =
        document ? ClaudeStores::lineageOf(std::move(*document), Source::pending) : std::nullopt;
    if (!lineage) {
        platform_.pending->drop(kPendingKey);
        pending_.reset();
        return std::nullopt;
    }
    Persisted persisted =
        persist(*lineage, pending_->redeemedRefreshToken, platform_, pending_->stores);
    warnings_.insert(warnings_.end(), persisted.warnings.begin(), persisted.warnings.end());
    if (persisted.failedStores.empty()) {
        // Written, or replaced meanwhile by a login: either way no store waits for it any more.
        platform_.pending->drop(kPendingKey);
        pending_.reset();
        return std::nullopt;
    }
    pending_->stores = persisted.failedStores;
    platform_.pending->put(kPendingKey, *pending_);
    return lineage;
}

std::optional<std::string> Renewal::freshTokenInStores() const {
    return freshAccessToken(loadLineages(platform_), platform_, rejected_);
}

std::optional<std::string> Renewal::awaitSiblingRenewal() {
    // Once per fetch: a sibling that traded one of our tokens has written within this wait.
    if (siblingAwaited_) return freshTokenInStores();
    siblingAwaited_ = true;
    return TokenExchange::awaitSiblingRenewal([this] { return freshTokenInStores(); });
}

std::string Renewal::accessTokenAfterGrant(const Lineage& renewed, const std::string& redeemed) {
    // A session kept from an earlier fetch is compared with what the stores held before it.
    const std::string storesHold =
        renewed.source == Source::pending && pending_ ? pending_->redeemedRefreshToken : redeemed;
    Persisted persisted = persist(renewed, storesHold, platform_);
    warnings_.insert(warnings_.end(), persisted.warnings.begin(), persisted.warnings.end());
    if (platform_.pending) {
        if (persisted.failedStores.empty()) {
            platform_.pending->drop(kPendingKey);
        } else {
            platform_.pending->put(kPendingKey, {storesHold, Json::dumpCompact(renewed.creds),
                                                 persisted.failedStores});
        }
    }
    const Lineage& used = persisted.newerInStore ? *persisted.newerInStore : renewed;
    return Json::stringMember(used.oauth, "accessToken").value_or("");
}

Renewal::Result Renewal::renew(const std::vector<Lineage>& lineages) {
    Result result;
    bool firstExchange = true;
    for (const Lineage& lineage : lineages) {
        std::optional<std::string> refreshToken = Json::stringMember(lineage.oauth, "refreshToken");
        if (!refreshToken || !traded_.insert(*refreshToken).second) continue;
        if (!firstExchange) {
            // The last exchange took a while; another process may have renewed meanwhile.
            if (auto token = freshTokenInStores()) return Result{token, std::nullopt};
        }
        firstExchange = false;

        Exchange traded = exchange(lineage, platform_);
        platform_.diagnostics.debug("claude: intercambio del token de renovación: " +
                                    exchangeStatusText(traded.status, traded.failure));
        switch (traded.result) {
            case Exchange::Result::granted:
                return Result{accessTokenAfterGrant(*traded.renewed, *refreshToken), std::nullopt};
            case Exchange::Result::refused:
                // With rotating refresh tokens a sibling that traded this one first holds the live
                // session; it is about to write it, if it has not already.
                if (auto token = awaitSiblingRenewal()) return Result{token, std::nullopt};
                break;
            case Exchange::Result::unavailable:
                result.unavailableStatus = traded.status;
                break;
            case Exchange::Result::otherAnswer:
            case Exchange::Result::noRefreshToken:
                break;
        }
    }
    return result;
}

}  // namespace tarvenix::ClaudeProvider
