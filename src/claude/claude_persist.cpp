#include "claude/claude_persist.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "claude/claude_stores.h"
#include "credentials/accounts.h"
#include "credentials/write_back_renewal.h"
#include "platform/clock.h"
#include "platform/keyring.h"

namespace tarvenix::ClaudeProvider {

namespace {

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

// The stores a session is written into, in writing order, each with the rule for it: the
// tool's stores get their own document with the session replaced, our own copy its own
// document, while there is a keyring to keep it. `onlyStores`, when given, limits them to those
// places.
struct Targets {
    std::vector<WriteBack::Target> targets;
    bool ownSkipped = false;  // our own copy belongs, but there is no keyring
};

Targets targetsFor(const Lineage& session, const Platform& platform,
                   const std::vector<std::string>* onlyStores) {
    Targets planned;
    if (!session.creds.is_object() || !writableAsJson(session.creds)) return planned;
    for (ClaudeStores::Store& store : ClaudeStores::sessionStores(platform)) {
        const std::string place = store.store->place();
        if (onlyStores &&
            std::find(onlyStores->begin(), onlyStores->end(), place) == onlyStores->end()) {
            continue;
        }
        const bool ours = store.store->ours();
        if (ours && !platform.keyring.present()) {
            planned.ownSkipped = true;
            continue;
        }
        WriteBack::Rule rule;
        rule.holdsRedeemed = [&session](const Json::OrderedJson& current) {
            return replaceable(current, session);
        };
        rule.replacement = [&session, ours](const Json::OrderedJson* current) {
            return ours ? Json::dumpCompact(ClaudeStores::ownCopyOf(session))
                        : documentFor(current, session);
        };
        planned.targets.push_back(WriteBack::Target{std::move(store.store), std::move(rule)});
    }
    return planned;
}

// Says in the diagnostics how each store went.
WriteBack::Written reported(WriteBack::Written written, const Targets& planned,
                            const Platform& platform) {
    for (const WriteBack::Written::Store& store : written.stores) {
        platform.diagnostics.debug("claude: sesión → " + store.place + ": " +
                                   WriteBack::describe(store.outcome));
    }
    if (planned.ownSkipped) {
        platform.diagnostics.debug("claude: sin llavero; la copia propia no se guarda");
    }
    return written;
}

}  // namespace

WriteBack::Written persistRenewal(const Lineage& renewed, const Platform& platform) {
    Targets planned = targetsFor(renewed, platform, nullptr);
    const WriteBack::Renewed kept{Accounts::pendingKey(platform, ServiceId::claude),
                                  {Json::stringMember(renewed.oauth, "refreshToken").value_or(""),
                                   Json::dumpCompact(ClaudeStores::ownCopyOf(renewed)),
                                   {}}};
    return reported(WriteBack::commitRenewal(kept, planned.targets, WriteBack::Attempt::first,
                                             WriteBack::Locking::held, platform.pending),
                    planned, platform);
}

WriteBack::Written retryKept(const Lineage& kept, const PendingSessions::Entry& entry,
                             const Platform& platform) {
    Targets planned = targetsFor(kept, platform, &entry.stores);
    return reported(WriteBack::commitRenewal(
                        {Accounts::pendingKey(platform, ServiceId::claude), entry}, planned.targets,
                        WriteBack::Attempt::retry, WriteBack::Locking::take, platform.pending),
                    planned, platform);
}

std::vector<std::string> repair(const Lineage& successor, const Platform& platform) {
    Targets planned = targetsFor(successor, platform, nullptr);
    return reported(WriteBack::writeAll(planned.targets, WriteBack::Attempt::retry,
                                        WriteBack::Locking::take),
                    planned, platform)
        .warnings;
}

std::optional<std::string> freshTokenInPlace(const WriteBack::Written& written,
                                             const Platform& platform) {
    const double nowMillis = platform.clock.now() * 1000.0;
    for (const WriteBack::Written::Store& store : written.stores) {
        if (store.ours || store.outcome.kind != WriteBack::Outcome::Kind::keptTheirs) continue;
        std::optional<Lineage> held =
            ClaudeStores::lineageOf(*store.outcome.current, Source::toolFile);
        std::optional<std::string> token =
            held ? Json::stringMember(held->oauth, "accessToken") : std::nullopt;
        if (token && ClaudeStores::usableAt(held->oauth, nowMillis)) return token;
    }
    return std::nullopt;
}

void followTool(const Lineage& toolSession, const Platform& platform) {
    if (!platform.keyring.present()) return;
    for (ClaudeStores::Store& each : ClaudeStores::sessionStores(platform)) {
        SessionStore& store = *each.store;
        if (!store.ours()) continue;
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
        const WriteBack::Outcome outcome =
            WriteBack::commit(store, rule, WriteBack::Attempt::follow);
        if (outcome.kind == WriteBack::Outcome::Kind::written) {
            platform.diagnostics.debug(
                "claude: la copia propia sigue a la sesión de la herramienta");
        }
    }
}

void removeOwnCopy(const Platform& platform) {
    if (platform.keyring.remove(serviceItem(ClaudeStores::ownService(platform),
                                            std::string(ClaudeStores::kOwnAccount)))) {
        platform.diagnostics.debug(
            "claude: la herramienta no tiene sesión; se borra la copia propia");
    }
}

}  // namespace tarvenix::ClaudeProvider
