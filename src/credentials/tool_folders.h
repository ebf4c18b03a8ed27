#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "model/account.h"

namespace tarvenix {

class Settings;

// The folders the two command-line tools keep their sessions in. An empty member is the tool's
// default folder under the home.
struct ToolFolders {
    std::filesystem::path codex;   // the Codex tool's folder; default ~/.codex
    std::filesystem::path claude;  // the Claude Code tool's folder; default ~/.claude

    // The same with the defaults filled in.
    ToolFolders under(const std::filesystem::path& home) const;
};

std::filesystem::path defaultCodexFolder(const std::filesystem::path& home);
std::filesystem::path defaultClaudeFolder(const std::filesystem::path& home);

// Name → value; nothing when the variable is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Each folder from its setting (`codexHome`, `claudeConfigDir`; a leading "~/" is the home),
// else from the variable the tool itself reads (CODEX_HOME, CLAUDE_CONFIG_DIR), else the default.
// Empty values count as unset. The result has no empty member.
ToolFolders resolveToolFolders(const Settings& settings, const std::filesystem::path& home,
                               const EnvironmentLookup& environment);

}  // namespace tarvenix
