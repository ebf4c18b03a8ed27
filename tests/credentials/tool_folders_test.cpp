#include "credentials/tool_folders.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

struct FolderCase {
    const char* name;
    std::map<std::string, std::string> settings;
    std::map<std::string, std::string> environment;
    std::string codex;  // expected: relative to the home unless it starts with '/' or '~'
    std::string claude;
};
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class ResolveToolFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ResolveToolFolders, SettingThenVariableThenDefault) {
    const FolderCase& c = GetParam();
    testing::TempHome home;
    Settings settings(home.settingsPath());
    for (const auto& [key, value] : c.settings) ASSERT_TRUE(settings.write(key, value));

    ToolFolders folders = resolveToolFolders(settings, home.path(),
                                             [&](const char* name) -> std::optional<std::string> {
                                                 auto it = c.environment.find(name);
                                                 if (it == c.environment.end()) return std::nullopt;
                                                 return it->second;
                                             });

    auto expected = [&](const std::string& path) {
        if (path.empty()) return home.path();
        if (path.starts_with("/") || path.starts_with("~")) return std::filesystem::path(path);
        return home.path() / path;
    };
    EXPECT_EQ(folders.codex, expected(c.codex));
    EXPECT_EQ(folders.claude, expected(c.claude));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolveToolFolders,
    ::testing::Values(
        FolderCase{"nothing_set", {}, {}, ".codex", ".claude"},
        FolderCase{"the_variables",
                   {},
                   {{"CODEX_HOME", "/data/codex"}, {"CLAUDE_CONFIG_DIR", "/data/claude"}},
                   "/data/codex",
                   "/data/claude"},
        FolderCase{"the_settings_win_over_the_variables",
                   {{"codexHome", "/srv/codex"}, {"claudeConfigDir", "~/tools/claude"}},
                   {{"CODEX_HOME", "/data/codex"}, {"CLAUDE_CONFIG_DIR", "/data/claude"}},
                   "/srv/codex",
                   "tools/claude"},
        FolderCase{"empty_values_count_as_unset",
                   {{"codexHome", ""}},
                   {{"CODEX_HOME", "/data/codex"}, {"CLAUDE_CONFIG_DIR", ""}},
                   "/data/codex",
                   ".claude"},
        // Only the settings are ours to expand; the tools take their variables as they are.
        FolderCase{"a_tilde_in_a_variable_stays",
                   {{"claudeConfigDir", "~"}},
                   {{"CODEX_HOME", "~/codex"}},
                   "~/codex",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolFolders, TheDefaultIsRecognisedHoweverItIsWritten) {
    const std::filesystem::path home = "/home/ana";
    EXPECT_TRUE(isSameFolder("/home/ana/.codex/", defaultCodexFolder(home)));
    EXPECT_TRUE(isSameFolder("/home/ana/./.claude", defaultClaudeFolder(home)));
    EXPECT_FALSE(isSameFolder("/home/ana/.codex2", defaultCodexFolder(home)));
}

}  // namespace
}  // namespace tarvenix
