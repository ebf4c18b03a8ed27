#pragma once

#include <vector>

#include "platform/json.h"
#include "platform/platform.h"

namespace tarvenix::ClaudeProvider {

// Where a stored copy of the session was read from.
enum class Source { toolKeyring, ownKeyring, toolFile, pending };

// One stored copy of the Claude Code session: the whole credentials document and its
// `claudeAiOauth` object, both in the document's own member order.
struct Lineage {
    Json::OrderedJson creds;
    Json::OrderedJson oauth;
    Source source = Source::toolFile;
};

// Every usable stored copy, the one that expires last first. Never fails: an unusable source is
// left out. `sawLocked`, when given, tells whether a source sat in a locked keyring.
std::vector<Lineage> loadLineages(const Platform& platform, bool* sawLocked = nullptr);

}  // namespace tarvenix::ClaudeProvider
