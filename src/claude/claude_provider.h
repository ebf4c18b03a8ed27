#pragma once

#include <optional>
#include <vector>

#include "model/service_usage.h"
#include "platform/json.h"
#include "platform/platform.h"

namespace tarvenix::ClaudeProvider {

// One stored copy of the Claude Code session: the whole credentials document and its
// `claudeAiOauth` object, both in the document's own member order.
struct Lineage {
    json::OrderedJson creds;
    json::OrderedJson oauth;
};

// Every usable stored copy, the one that expires last first. Never fails: an unusable source is
// left out.
std::vector<Lineage> loadLineages(const Platform& platform);

// Trades the lineage's refresh token for a new access token and writes the result back to the
// stores. Nothing when no new token was obtained; then nothing is written.
std::optional<Lineage> refresh(const Lineage& lineage, const Platform& platform);

// Writes refreshed credentials into every store that holds the session: the tool's keyring item
// and file when they exist, and our own keyring copy. Each store keeps the members it held; only
// its `claudeAiOauth` is replaced.
void persist(const json::OrderedJson& refreshedCreds, const Platform& platform);

// The rows of a usage answer, in either layout. Pure; whatever it cannot use, it leaves out.
std::vector<LimitRow> parseRows(const json::Json& answer);

// One complete fetch: credentials, renewal, the usage request, parsing. Blocking; never throws;
// every failure is the record's error text.
ServiceUsage fetch(const Platform& platform);

}  // namespace tarvenix::ClaudeProvider
