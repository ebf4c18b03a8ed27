#include "credentials/tool_folders.h"

#include "settings/app_settings.h"

namespace tarvenix {

namespace {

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
        AppSettings::toolFolder(settings, ServiceId::codex, home)
            .value_or(
                fromEnvironment(environment, "CODEX_HOME").value_or(defaultCodexFolder(home)));
    folders.claude = AppSettings::toolFolder(settings, ServiceId::claude, home)
                         .value_or(fromEnvironment(environment, "CLAUDE_CONFIG_DIR")
                                       .value_or(defaultClaudeFolder(home)));
    return folders;
}

}  // namespace tarvenix
