#pragma once

#include <optional>
#include <string>
#include <vector>

#include "credentials/platform.h"
#include "platform/json.h"

namespace tarvenix::ClaudeProvider {

// Where a stored copy of the session was read from.
enum class Source { toolFile, toolKeyring, ownKeyring, pending };

// One stored copy of the Claude Code session: the whole credentials document and its
// `claudeAiOauth` object, both in the document's own member order.
struct Lineage {
    Json::OrderedJson creds;
    Json::OrderedJson oauth;
    Source source = Source::toolFile;
    // Digests of the refresh tokens this session was renewed from, newest first (our own copy
    // records them): a tool store that still holds one of them holds this session's ancestor.
    std::vector<std::string> succeeds = {};
};

// What the stores hold, as read at one moment.
struct StoredSessions {
    // The tool's stores' sessions that are not marked dead, the one that expires last first.
    std::vector<Lineage> tool;
    // Whether a tool store holds something that may be a session: a live or dead one, or
    // content that cannot be read. False once the tool logged out (file and item gone).
    bool toolHoldsAny = false;
    // Whether a tool store holds a session the tool marked dead.
    bool toolHoldsDead = false;
    // Whether a store sat in a locked keyring, so what it holds could not be read.
    bool locked = false;
    // The tool stores that hold a session, live or dead: the ones a renewal writes.
    std::vector<Source> holders;
    std::optional<Lineage> own;
};

// Reads the three stores. Never fails: a store that is missing, unreadable or not a usable
// document adds nothing.
StoredSessions readSessions(const Platform& platform);

// Whether the lineage is the successor of what `holder` holds: renewed from its refresh token.
bool succeedsFrom(const Lineage& lineage, const Lineage& holder);

// The sessions to use, in order. The tool's stores come first: our own copy is used only while it
// succeeds a session a tool store still holds (a write-back that did not land), or when no tool
// store holds a live session (the tool marked it dead after a refresh of ours won the race).
// `kept`, a renewed session held in memory for stores that still lack it, comes before all.
std::vector<Lineage> usableLineages(const StoredSessions& stored,
                                    const std::optional<Lineage>& kept = std::nullopt);

// usableLineages of the stores as they are now.
std::vector<Lineage> loadLineages(const Platform& platform);

}  // namespace tarvenix::ClaudeProvider
