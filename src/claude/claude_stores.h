#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "claude/claude_lineages.h"
#include "credentials/session_store.h"
#include "platform/json.h"

namespace tarvenix::ClaudeStores {

// The Claude Code tool's keyring item; its account is whatever the tool chose.
inline constexpr std::string_view kToolService = "Claude Code-credentials";
// Our own copy of the session: the first account's under this service, each other account's
// under this service, a colon and its folder (Accounts::accountKey), as items of one service are
// found by the service alone.
inline constexpr std::string_view kOwnService = "Tarvenix.claude-oauth";
inline constexpr std::string_view kOwnAccount = "oauth";
std::string ownService(const Platform& platform);

inline constexpr std::string_view kOauthMember = "claudeAiOauth";

// The Claude Code tool's credentials file in its folder (Platform::claudeFolder).
std::filesystem::path credentialsFile(const std::filesystem::path& folder);

// `expiresAt` of an oauth object in milliseconds since 1970; 0 when missing or not a number.
double expiresAtMillis(const Json::OrderedJson& oauth);
// Whether the oauth object's access token may be used as it is at `nowMillis` (milliseconds
// since 1970): only while it has more than five minutes left.
bool usableAt(const Json::OrderedJson& oauth, double nowMillis);

// The refresh token of a credentials document, when it is a lineage at all.
std::optional<std::string> refreshTokenOf(const Json::OrderedJson& creds);

// Whether the document is the Claude Code tool's mark for a session it gave up on: after its
// token endpoint refused a refresh it writes empty tokens and an expiry of 0. An empty refresh
// token alone is enough: there is nothing left to trade.
bool isDead(const Json::OrderedJson& creds);

// A document as a lineage: an object whose `claudeAiOauth` object holds a string `refreshToken`.
// The refresh tokens our own copy says it succeeds come along in `succeeds`.
std::optional<ClaudeProvider::Lineage> lineageOf(Json::OrderedJson creds,
                                                 ClaudeProvider::Source source);

// The document our own copy keeps for a renewed session: the session, and the digests of the
// refresh tokens it was renewed from (never the tokens), newest first.
Json::OrderedJson ownCopyOf(const ClaudeProvider::Lineage& lineage);
// The document without what only our own copy records, for the tool's stores.
Json::OrderedJson withoutOwnMarks(Json::OrderedJson creds);

struct Store {
    ClaudeProvider::Source source;
    std::unique_ptr<SessionStore> store;
};
// The three stores in writing order: the tool's file, the tool's keyring item, our own copy.
// The tool keeps its session in its file, so that is written first. All three share one lock
// of ours, in our state folder. The tool's keyring item has no folder in its name, so it is the
// first account's only: another account has its file and our copy.
std::vector<Store> sessionStores(const Platform& platform);
std::filesystem::path lockFile(const Platform& platform);

// Whether the tool's keyring item or its file in `folder` is there. Existence only: nothing is
// read or unlocked.
bool sessionPresent(Keyring& keyring, const std::filesystem::path& folder);

}  // namespace tarvenix::ClaudeStores
