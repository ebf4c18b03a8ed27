#include <algorithm>
#include <optional>
#include <string>

#include "claude/claude_provider.h"
#include "claude/claude_stores.h"

namespace tarvenix::ClaudeProvider {

std::vector<Lineage> loadLineages(const Platform& platform) {
    std::vector<Lineage> lineages;
    // A source that is missing, unreadable or not a usable document is skipped without a word.
    for (auto& [source, store] : claude_stores::sessionStores(platform)) {
        const SessionStore::Content content = store->read();
        if (content.kind != SessionStore::Content::Kind::bytes) continue;
        std::optional<json::OrderedJson> creds = json::parseOrderedObject(content.bytes);
        if (!creds) continue;
        if (auto lineage = claude_stores::lineageOf(std::move(*creds), source)) {
            lineages.push_back(std::move(*lineage));
        }
    }
    std::stable_sort(lineages.begin(), lineages.end(), [](const Lineage& a, const Lineage& b) {
        return claude_stores::expiresAtMillis(a.oauth) > claude_stores::expiresAtMillis(b.oauth);
    });
    return lineages;
}

}  // namespace tarvenix::ClaudeProvider
