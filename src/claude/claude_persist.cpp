#include "claude/claude_persist.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "claude/claude_stores.h"
#include "credentials/write_back.h"
#include "credentials/write_failure.h"
#include "platform/clock.h"

namespace tarvenix::ClaudeProvider {

namespace {

// A session found in a store is used instead of ours only while its token has this much left.
constexpr double kUsableMarginMillis = 300'000;

// JSON has no spelling for infinity or NaN (a huge `expires_in` gives one); the writer would put
// null in its place and the session would lose its expiry, so such a document is not written.
bool writableAsJson(const Json::OrderedJson& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!writableAsJson(element)) return false;
        }
    }
    return true;
}

// What a store that held the redeemed session gets: its own document with only the session
// replaced, so members it alone holds (another tool's tokens, say) survive.
std::string documentFor(const Json::OrderedJson* current, const Lineage& renewed) {
    if (!current) return Json::dumpCompact(renewed.creds);
    Json::OrderedJson document = *current;
    document[std::string(ClaudeStores::kOauthMember)] = renewed.oauth;
    return Json::dumpCompact(document);
}

std::optional<Lineage> freshLineage(const Json::OrderedJson& document, Source source,
                                    const Platform& platform) {
    std::optional<Lineage> lineage = ClaudeStores::lineageOf(document, source);
    if (!lineage || !Json::stringMember(lineage->oauth, "accessToken")) return std::nullopt;
    const double nowMillis = platform.clock.now() * 1000.0;
    if (ClaudeStores::expiresAtMillis(lineage->oauth) <= nowMillis + kUsableMarginMillis) {
        return std::nullopt;
    }
    return lineage;
}

}  // namespace

Persisted persist(const Lineage& renewed, const std::string& redeemedRefreshToken,
                  const Platform& platform,
                  const std::optional<std::vector<std::string>>& onlyStores) {
    Persisted persisted;
    if (!renewed.creds.is_object() || !writableAsJson(renewed.creds)) return persisted;
    const bool retrying = onlyStores.has_value();

    for (auto& [source, store] : ClaudeStores::sessionStores(platform)) {
        const std::string place = store->place();
        if (retrying &&
            std::find(onlyStores->begin(), onlyStores->end(), place) == onlyStores->end()) {
            continue;
        }
        const bool ours = source == Source::ownKeyring;
        WriteBack::Rule rule;
        rule.holdsRedeemed = [&](const Json::OrderedJson& current) {
            return ClaudeStores::refreshTokenOf(current) == redeemedRefreshToken;
        };
        rule.replacement = [&](const Json::OrderedJson* current) {
            return ours ? Json::dumpCompact(renewed.creds) : documentFor(current, renewed);
        };
        rule.always = ours && !retrying;
        rule.createWhenMissing = ours;

        WriteBack::Outcome outcome = WriteBack::commit(*store, rule);
        platform.diagnostics.debug("claude: sesión renovada → " + place + ": " +
                                   WriteBack::describe(outcome));
        switch (outcome.kind) {
            case WriteBack::Outcome::Kind::failed:
                persisted.warnings.push_back(WriteFailure::warning(place, outcome.reason));
                persisted.failedStores.push_back(place);
                break;
            case WriteBack::Outcome::Kind::keptTheirs:
                if (!persisted.newerInStore && !ours) {
                    persisted.newerInStore = freshLineage(*outcome.current, source, platform);
                }
                break;
            default:
                break;
        }
    }
    return persisted;
}

}  // namespace tarvenix::ClaudeProvider
