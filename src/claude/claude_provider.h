#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/service_usage.h"
#include "platform/http_client.h"
#include "platform/json.h"
#include "platform/platform.h"

namespace tarvenix::ClaudeProvider {

// Where a stored copy of the session was read from.
enum class Source { toolKeyring, ownKeyring, toolFile, pending };

// One stored copy of the Claude Code session: the whole credentials document and its
// `claudeAiOauth` object, both in the document's own member order.
struct Lineage {
    json::OrderedJson creds;
    json::OrderedJson oauth;
    Source source = Source::toolFile;
};

// Every usable stored copy, the one that expires last first. Never fails: an unusable source is
// left out.
std::vector<Lineage> loadLineages(const Platform& platform);

// One trade of a lineage's refresh token at the token endpoint; nothing is written.
struct Exchange {
    enum class Result {
        granted,         // `renewed` carries the new tokens
        refused,         // 400 or 401: the refresh token is spent or revoked
        unavailable,     // no answer, 408, 429 or 5xx: worth trying again later
        otherAnswer,     // any other answer: counted with the refusals
        noRefreshToken,  // nothing was sent
    };
    Result result = Result::noRefreshToken;
    long status = 0;
    std::optional<Lineage> renewed;
    std::optional<HttpFailure> failure;  // why nothing came back, for the diagnostics
};
Exchange exchange(const Lineage& lineage, const Platform& platform);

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

// The rows of a usage answer, in either layout. Pure; whatever it cannot use, it leaves out.
std::vector<LimitRow> parseRows(const json::Json& answer);

// One complete fetch: credentials, renewal, the usage request, parsing. Blocking; never throws;
// every failure is the record's error text.
ServiceUsage fetch(const Platform& platform);

}  // namespace tarvenix::ClaudeProvider
