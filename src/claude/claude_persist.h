#pragma once

#include <optional>
#include <string>
#include <vector>

#include "claude/claude_lineages.h"
#include "credentials/platform.h"
#include "credentials/write_back_renewal.h"

namespace tarvenix::ClaudeProvider {

// Writes a just renewed session, under the Claude lock the caller holds from before its trade:
// into every tool store that holds one of its ancestors or a session the tool marked dead (each
// keeps its own members; only `claudeAiOauth` is replaced), the tool's file first, then into our
// own copy whatever it holds. `renewed.succeeds` names its ancestors, the refresh token just
// redeemed first. What did not land is kept in the platform's pending sessions.
WriteBack::Written persistRenewal(const Lineage& renewed, const Platform& platform);

// Writes the session the pending sessions keep (`entry`, read as `kept`) again, each store under
// the lock taken here, into the stores of `entry` that still lack it; the entry is kept for the
// ones that still refuse it, and dropped once it is safe.
WriteBack::Written retryKept(const Lineage& kept, const PendingSessions::Entry& entry,
                             const Platform& platform);

// Writes a session of ours that succeeds what some tool stores hold (a write that did not land,
// kept in our own copy) into those stores, and into our own copy when it lacks it. The warnings.
std::vector<std::string> repair(const Lineage& successor, const Platform& platform);

// The access token of a fresh session a tool store held instead of the redeemed one when the
// stores were written (a login or a sibling's renewal meanwhile): the fetch then uses it.
std::optional<std::string> freshTokenInPlace(const WriteBack::Written& written,
                                             const Platform& platform);

// Our own copy follows the tool: replaced by the tool's session when it holds another one, and
// removed once the tool holds none (a logout).
void followTool(const Lineage& toolSession, const Platform& platform);
void removeOwnCopy(const Platform& platform);

}  // namespace tarvenix::ClaudeProvider
