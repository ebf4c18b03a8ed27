#include "claude/claude_lineages.h"

#include <algorithm>
#include <optional>
#include <string>

#include "claude/claude_stores.h"

namespace tarvenix::ClaudeProvider {

std::vector<Lineage> loadLineages(const Platform& platform, bool* sawLocked) {
    std::vector<Lineage> lineages;
    // A source that is missing, unreadable or not a usable document is skipped without a word.
    for (auto& [source, store] : ClaudeStores::sessionStores(platform)) {
        const SessionStore::Content content = store->read();
        if (sawLocked && content.kind == SessionStore::Content::Kind::locked) *sawLocked = true;
        if (content.kind != SessionStore::Content::Kind::bytes) continue;
        std::optional<Json::OrderedJson> creds = Json::parseOrderedObject(content.bytes);
        if (!creds) continue;
        if (auto lineage = ClaudeStores::lineageOf(std::move(*creds), source)) {
            lineages.push_back(std::move(*lineage));
        }
    }
    std::stable_sort(lineages.begin(), lineages.end(), [](const Lineage& a, const Lineage& b) {
        return ClaudeStores::expiresAtMillis(a.oauth) > ClaudeStores::expiresAtMillis(b.oauth);
    });
    return lineages;
}

}  // namespace tarvenix::ClaudeProvider
