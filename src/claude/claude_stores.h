#pragma once

#include <filesystem>
#include <string_view>

#include "platform/json.h"

namespace tarvenix::claude_stores {

// The Claude Code tool's keyring item; its account is whatever the tool chose.
inline constexpr std::string_view kToolService = "Claude Code-credentials";
// Our own copy of the session.
inline constexpr std::string_view kOwnService = "Tarvenix.claude-oauth";
inline constexpr std::string_view kOwnAccount = "oauth";

inline constexpr std::string_view kOauthMember = "claudeAiOauth";

// The Claude Code tool's credentials file under the given home.
std::filesystem::path credentialsFile(const std::filesystem::path& home);

// `expiresAt` of an oauth object in milliseconds since 1970; 0 when missing or not a number.
double expiresAtMillis(const json::OrderedJson& oauth);

}  // namespace tarvenix::claude_stores
