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
// Our own copy of the session.
inline constexpr std::string_view kOwnService = "Tarvenix.claude-oauth";
inline constexpr std::string_view kOwnAccount = "oauth";

inline constexpr std::string_view kOauthMember = "claudeAiOauth";

// The Claude Code tool's credentials file in its folder (Platform::claudeFolder).
std::filesystem::path credentialsFile(const std::filesystem::path& folder);

// `expiresAt` of an oauth object in milliseconds since 1970; 0 when missing or not a number.
double expiresAtMillis(const Json::OrderedJson& oauth);

// The refresh token of a credentials document, when it is a lineage at all.
std::optional<std::string> refreshTokenOf(const Json::OrderedJson& creds);

// A document as a lineage: an object whose `claudeAiOauth` object holds a string `refreshToken`.
std::optional<ClaudeProvider::Lineage> lineageOf(Json::OrderedJson creds,
                                                 ClaudeProvider::Source source);

struct Store {
    ClaudeProvider::Source source;
    std::unique_ptr<SessionStore> store;
};
// The three stores in reading order: the tool's keyring item, our own copy, the tool's file.
std::vector<Store> sessionStores(const Platform& platform);

// Whether the tool's keyring item or its file in `folder` is there. Existence only: nothing is
// read or unlocked.
bool sessionPresent(Keyring& keyring, const std::filesystem::path& folder);

}  // namespace tarvenix::ClaudeStores
