#pragma once

#include <optional>
#include <string>
#include <vector>

#include "claude/claude_lineages.h"
#include "platform/platform.h"

namespace tarvenix::ClaudeProvider {

// What writing a renewed session back achieved.
struct Persisted {
    // One text per store that should have taken the session and did not (ServiceUsage::warnings).
    std::vector<std::string> warnings;
    // The places of those stores, to be written again later.
    std::vector<std::string> failedStores;
    // A fresh session that a store held instead of the redeemed one (a login or a sibling's
    // renewal meanwhile); the fetch uses it.
    std::optional<Lineage> newerInStore;
};

// Writes a renewed session into the stores that still hold the redeemed refresh token (each
// keeps the members it held; only its `claudeAiOauth` is replaced) and into our own keyring copy.
// `onlyStores`, when given, limits the tool's stores written to those places.
Persisted persist(const Lineage& renewed, const std::string& redeemedRefreshToken,
                  const Platform& platform,
                  const std::optional<std::vector<std::string>>& onlyStores = std::nullopt);

}  // namespace tarvenix::ClaudeProvider
