#pragma once

#include <optional>
#include <string>
#include <vector>

#include "claude/claude_lineages.h"
#include "credentials/platform.h"

namespace tarvenix::ClaudeProvider {

// What writing a session back achieved.
struct Persisted {
    // What the user must hear: only when no tool store took a session that none other holds.
    std::vector<std::string> warnings;
    // The places of the stores that should have taken the session and did not, to be written
    // again later.
    std::vector<std::string> failedStores;
    // A fresh session that a tool store held instead of the redeemed one (a login or a sibling's
    // renewal meanwhile); the fetch uses it.
    std::optional<Lineage> newerInStore;
};

// How the stores are reached: under the Claude lock the caller already holds (a renewal holds it
// from before its trade), or each under the lock taken here (a later retry).
enum class Locking { held, take };

// Writes a just renewed session: into every tool store that holds one of its ancestors or a
// session the tool marked dead (each keeps its own members; only `claudeAiOauth` is replaced),
// the tool's file first, then into our own copy whatever it holds. `renewed.succeeds` names its
// ancestors, the refresh token just redeemed first.
Persisted persistRenewal(const Lineage& renewed, const Platform& platform, Locking locking);

// Writes a session that succeeds what some stores still hold (ours, kept from a write that did
// not land) into those stores, and into our own copy when it lacks it. `onlyStores`, when given,
// limits the stores written to those places.
Persisted repair(const Lineage& successor, const Platform& platform,
                 const std::optional<std::vector<std::string>>& onlyStores = std::nullopt);

// Our own copy follows the tool: replaced by the tool's session when it holds another one, and
// removed once the tool holds none (a logout).
void followTool(const Lineage& toolSession, const Platform& platform);
void removeOwnCopy(const Platform& platform);

}  // namespace tarvenix::ClaudeProvider
