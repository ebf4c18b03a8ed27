#include "claude/claude_lineages.h"

#include <algorithm>
#include <optional>
#include <string>

#include "claude/claude_stores.h"
#include "credentials/digest.h"

namespace tarvenix::ClaudeProvider {

namespace {

std::optional<Json::OrderedJson> documentIn(const SessionStore::Content& content) {
    if (content.kind != SessionStore::Content::Kind::bytes) return std::nullopt;
    return Json::parseOrderedObject(content.bytes);
}

void latestExpiryFirst(std::vector<Lineage>& lineages) {
    std::stable_sort(lineages.begin(), lineages.end(), [](const Lineage& a, const Lineage& b) {
        return ClaudeStores::expiresAtMillis(a.oauth) > ClaudeStores::expiresAtMillis(b.oauth);
    });
}

}  // namespace

StoredSessions readSessions(const Platform& platform) {
    StoredSessions stored;
    for (auto& [source, store] : ClaudeStores::sessionStores(platform)) {
        const SessionStore::Content content = store->read();
        const bool locked = content.kind == SessionStore::Content::Kind::locked;
        stored.locked = stored.locked || locked;
        std::optional<Json::OrderedJson> document = documentIn(content);
        std::optional<Lineage> lineage =
            document ? ClaudeStores::lineageOf(*document, source) : std::nullopt;
        if (source == Source::ownKeyring) {
            stored.own = std::move(lineage);
            continue;
        }
        // A document that is there but cannot be read may hold a session; a readable one
        // without a session does not (the tool's other members, left after a logout).
        if (content.kind == SessionStore::Content::Kind::unreadable || locked ||
            (content.kind == SessionStore::Content::Kind::bytes && !document)) {
            stored.toolHoldsAny = true;
        }
        if (!lineage) continue;
        stored.toolHoldsAny = true;
        stored.holders.push_back(source);
        if (ClaudeStores::isDead(lineage->creds)) {
            stored.toolHoldsDead = true;
            continue;
        }
        lineage->succeeds.clear();  // only our own copy may claim ancestors
        stored.tool.push_back(std::move(*lineage));
    }
    latestExpiryFirst(stored.tool);
    return stored;
}

bool succeedsFrom(const Lineage& lineage, const Lineage& holder) {
    const std::optional<std::string> token = Json::stringMember(holder.oauth, "refreshToken");
    if (!token || token->empty()) return false;
    const std::string digest = sha256Hex(*token);
    return std::find(lineage.succeeds.begin(), lineage.succeeds.end(), digest) !=
           lineage.succeeds.end();
}

std::vector<Lineage> usableLineages(const StoredSessions& stored,
                                    const std::optional<Lineage>& kept) {
    std::vector<Lineage> lineages;
    if (kept) lineages.push_back(*kept);
    const bool ownSucceedsTool =
        stored.own && std::any_of(stored.tool.begin(), stored.tool.end(),
                                  [&](const Lineage& t) { return succeedsFrom(*stored.own, t); });
    if (stored.own && (ownSucceedsTool || stored.tool.empty())) lineages.push_back(*stored.own);
    for (const Lineage& tool : stored.tool) {
        // An ancestor's refresh token is spent: trading it would only be refused.
        const bool superseded =
            std::any_of(lineages.begin(), lineages.end(),
                        [&](const Lineage& l) { return succeedsFrom(l, tool); });
        if (!superseded) lineages.push_back(tool);
    }
    return lineages;
}

std::vector<Lineage> loadLineages(const Platform& platform) {
    return usableLineages(readSessions(platform));
}

}  // namespace tarvenix::ClaudeProvider
