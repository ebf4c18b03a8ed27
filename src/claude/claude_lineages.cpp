#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "claude/claude_provider.h"
#include "claude/claude_stores.h"
#include "credentials/keychain_helper.h"
#include "platform/files.h"

namespace tarvenix::ClaudeProvider {

namespace {

// A source counts only when it is an object whose `claudeAiOauth` object holds a string
// `refreshToken`; anything else is skipped without a word.
void appendIfUsable(std::vector<Lineage>& lineages, std::string_view bytes) {
    std::optional<json::OrderedJson> creds = json::parseOrderedObject(bytes);
    if (!creds) return;
    const json::OrderedJson* oauth = json::objectMember(*creds, claude_stores::kOauthMember);
    if (!oauth || !json::stringMember(*oauth, "refreshToken")) return;
    json::OrderedJson oauthCopy = *oauth;
    lineages.push_back(Lineage{std::move(*creds), std::move(oauthCopy)});
}

}  // namespace

std::vector<Lineage> loadLineages(const Platform& platform) {
    std::vector<Lineage> lineages;
    for (std::string_view service : {claude_stores::kToolService, claude_stores::kOwnService}) {
        if (auto item = KeychainHelper::read(platform.keyring, std::string(service))) {
            appendIfUsable(lineages, item->data);
        }
    }
    if (auto bytes = files::readWholeFile(claude_stores::credentialsFile(platform.home))) {
        appendIfUsable(lineages, *bytes);
    }
    std::stable_sort(lineages.begin(), lineages.end(), [](const Lineage& a, const Lineage& b) {
        return claude_stores::expiresAtMillis(a.oauth) > claude_stores::expiresAtMillis(b.oauth);
    });
    return lineages;
}

}  // namespace tarvenix::ClaudeProvider
