#include "credentials/tool_folders.h"

#include "platform/settings.h"
#include "settings/settings_keys.h"

namespace tarvenix {

namespace {

std::optional<std::filesystem::path> fromSetting(const Settings& settings, std::string_view key,
                                                 const std::filesystem::path& home) {
    std::optional<std::string> value = settings.readString(key);
    if (!value || value->empty()) return std::nullopt;
    if (*value == "~") return home;
    if (value->starts_with("~/")) return home / value->substr(2);
    return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> fromEnvironment(const EnvironmentLookup& environment,
                                                     const char* name) {
    std::optional<std::string> value = environment ? environment(name) : std::nullopt;
    if (!value || value->empty()) return std::nullopt;
    return std::filesystem::path(*value);
}

}  // namespace

ToolFolders ToolFolders::under(const std::filesystem::path& home) const {
    return ToolFolders{codex.empty() ? defaultCodexFolder(home) : codex,
                       claude.empty() ? defaultClaudeFolder(home) : claude};
}

std::filesystem::path defaultCodexFolder(const std::filesystem::path& home) {
    return home / ".codex";
}

std::filesystem::path defaultClaudeFolder(const std::filesystem::path& home) {
    return home / ".claude";
}

ToolFolders resolveToolFolders(const Settings& settings, const std::filesystem::path& home,
                               const EnvironmentLookup& environment) {
    ToolFolders folders;
    folders.codex =
        fromSetting(settings, SettingsKeys::kCodexHome, home)
            .value_or(
                fromEnvironment(environment, "CODEX_HOME").value_or(defaultCodexFolder(home)));
    folders.claude = fromSetting(settings, SettingsKeys::kClaudeConfigDir, home)
                         .value_or(fromEnvironment(environment, "CLAUDE_CONFIG_DIR")
                                       .value_or(defaultClaudeFolder(home)));
    return folders;
}

}  // namespace tarvenix
