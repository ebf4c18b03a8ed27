#include "claude/claude_persist.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "claude/claude_stores.h"
#include "credentials/write_back.h"
#include "credentials/write_failure.h"
#include "platform/clock.h"
#include "platform/keyring.h"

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

// What a tool store gets: its own document with only the session replaced, so members it alone
// holds (another tool's tokens, say) survive.
std::string documentFor(const Json::OrderedJson* current, const Lineage& session) {
    Json::OrderedJson document = current ? *current : ClaudeStores::withoutOwnMarks(session.creds);
    document[std::string(ClaudeStores::kOauthMember)] = session.oauth;
    return Json::dumpCompact(document);
}

// Whether a store's document may give way to the session: it holds an ancestor of it, or a
// session the tool marked dead.
bool replaceable(const Json::OrderedJson& current, const Lineage& session) {
    if (ClaudeStores::isDead(current)) return true;
    std::optional<Lineage> held = ClaudeStores::lineageOf(current, Source::toolFile);
    return held && succeedsFrom(session, *held);
}

std::optional<Lineage> freshLineage(const Json::OrderedJson& document, Source source,
                                    const Platform& platform) {
    std::optional<Lineage> lineage = ClaudeStores::lineageOf(document, source);
    if (!lineage || !Json::stringMember(lineage->oauth, "accessToken")) return std::nullopt;
    const double nowMillis = platform.clock.now() * 1000.0;
    if (ClaudeStores::expiresAtMillis(lineage->oauth) <= nowMillis + kUsableMarginMillis) {
        return std::nullopt;
    }
    lineage->succeeds.clear();
    return lineage;
}

enum class Write { renewal, repair };

Persisted writeBack(const Lineage& session, const Platform& platform, Write write, Locking locking,
                    const std::optional<std::vector<std::string>>& onlyStores) {
    Persisted persisted;
    if (!session.creds.is_object() || !writableAsJson(session.creds)) return persisted;

    bool toolWritten = false;
    std::vector<std::string> toolFailures;
    std::optional<std::string> ownFailure;
    for (auto& [source, store] : ClaudeStores::sessionStores(platform)) {
        const std::string place = store->place();
        if (onlyStores &&
            std::find(onlyStores->begin(), onlyStores->end(), place) == onlyStores->end()) {
            continue;
        }
        const bool ours = source == Source::ownKeyring;
        if (ours && !platform.keyring.present()) {
            platform.diagnostics.debug("claude: sin llavero; la copia propia no se guarda");
            continue;
        }
        WriteBack::Rule rule;
        rule.holdsRedeemed = [&](const Json::OrderedJson& current) {
            return replaceable(current, session);
        };
        rule.replacement = [&](const Json::OrderedJson* current) {
            return ours ? Json::dumpCompact(ClaudeStores::ownCopyOf(session))
                        : documentFor(current, session);
        };
        rule.always = ours && write == Write::renewal;
        rule.createWhenMissing = ours;

        const WriteBack::Outcome outcome = locking == Locking::held
                                               ? WriteBack::commitHeld(*store, rule)
                                               : WriteBack::commit(*store, rule);
        platform.diagnostics.debug("claude: sesión → " + place + ": " +
                                   WriteBack::describe(outcome));
        switch (outcome.kind) {
            case WriteBack::Outcome::Kind::written:
                toolWritten = toolWritten || !ours;
                break;
            case WriteBack::Outcome::Kind::failed:
                persisted.failedStores.push_back(place);
                if (ours) {
                    ownFailure = WriteFailure::warning(place, outcome.reason);
                } else {
                    toolFailures.push_back(WriteFailure::warning(place, outcome.reason));
                }
                break;
            case WriteBack::Outcome::Kind::keptTheirs:
                if (!persisted.newerInStore && !ours) {
                    persisted.newerInStore = freshLineage(*outcome.current, source, platform);
                }
                break;
            case WriteBack::Outcome::Kind::leftMissing:
            case WriteBack::Outcome::Kind::leftUnreadable:
                break;
        }
    }
    // The session can be lost only while no tool store took it: then every failure counts.
    if (!toolWritten && !toolFailures.empty()) {
        persisted.warnings = toolFailures;
        if (ownFailure) persisted.warnings.push_back(*ownFailure);
    }
    if (toolWritten || toolFailures.empty()) persisted.failedStores.clear();
    return persisted;
}

}  // namespace

Persisted persistRenewal(const Lineage& renewed, const Platform& platform, Locking locking) {
    return writeBack(renewed, platform, Write::renewal, locking, std::nullopt);
}

Persisted repair(const Lineage& successor, const Platform& platform,
                 const std::optional<std::vector<std::string>>& onlyStores) {
    return writeBack(successor, platform, Write::repair, Locking::take, onlyStores);
}

void followTool(const Lineage& toolSession, const Platform& platform) {
    if (!platform.keyring.present()) return;
    for (auto& [source, store] : ClaudeStores::sessionStores(platform)) {
        if (source != Source::ownKeyring) continue;
        WriteBack::Rule rule;
        rule.holdsRedeemed = [&](const Json::OrderedJson& current) {
            return ClaudeStores::refreshTokenOf(current) !=
                   Json::stringMember(toolSession.oauth, "refreshToken");
        };
        rule.replacement = [&](const Json::OrderedJson*) {
            Lineage plain = toolSession;
            plain.succeeds.clear();
            return Json::dumpCompact(ClaudeStores::ownCopyOf(plain));
        };
        const WriteBack::Outcome outcome = WriteBack::commit(*store, rule);
        if (outcome.kind == WriteBack::Outcome::Kind::written) {
            platform.diagnostics.debug(
                "claude: la copia propia sigue a la sesión de la herramienta");
        }
    }
}

void removeOwnCopy(const Platform& platform) {
    if (platform.keyring.remove(ClaudeStores::ownService(platform),
                                std::string(ClaudeStores::kOwnAccount))) {
        platform.diagnostics.debug(
            "claude: la herramienta no tiene sesión; se borra la copia propia");
    }
}

}  // namespace tarvenix::ClaudeProvider
