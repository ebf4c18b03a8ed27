#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "claude/claude_provider.h"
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
bool writableAsJson(const json::OrderedJson& value) {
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
std::string documentFor(const json::OrderedJson* current, const Lineage& renewed) {
    if (!current) return json::dumpCompact(renewed.creds);
    json::OrderedJson document = *current;
    document[std::string(claude_stores::kOauthMember)] = renewed.oauth;
    return json::dumpCompact(document);
}

std::optional<Lineage> freshLineage(const json::OrderedJson& document, Source source,
                                    const Platform& platform) {
    std::optional<Lineage> lineage = claude_stores::lineageOf(document, source);
    if (!lineage || !json::stringMember(lineage->oauth, "accessToken")) return std::nullopt;
    const double nowMillis = platform.clock.now() * 1000.0;
    if (claude_stores::expiresAtMillis(lineage->oauth) <= nowMillis + kUsableMarginMillis) {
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

    for (auto& [source, store] : claude_stores::sessionStores(platform)) {
        const std::string place = store->place();
        if (retrying &&
            std::find(onlyStores->begin(), onlyStores->end(), place) == onlyStores->end()) {
            continue;
        }
        const bool ours = source == Source::ownKeyring;
        write_back::Rule rule;
        rule.holdsRedeemed = [&](const json::OrderedJson& current) {
            return claude_stores::refreshTokenOf(current) == redeemedRefreshToken;
        };
        rule.replacement = [&](const json::OrderedJson* current) {
            return ours ? json::dumpCompact(renewed.creds) : documentFor(current, renewed);
        };
        rule.always = ours && !retrying;
        rule.createWhenMissing = ours;

        write_back::Outcome outcome = write_back::commit(*store, rule);
        platform.diagnostics.debug("claude: sesión renovada → " + place + ": " +
                                   write_back::describe(outcome));
        switch (outcome.kind) {
            case write_back::Outcome::Kind::failed:
                persisted.warnings.push_back(write_failure::warning(place, outcome.reason));
                persisted.failedStores.push_back(place);
                break;
            case write_back::Outcome::Kind::keptTheirs:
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
