#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "claude/claude_provider.h"
#include "claude/claude_test_env.h"
#include "credentials/tool_folders.h"

namespace tarvenix::ClaudeProvider {
namespace {

namespace fs = std::filesystem;
using testing::ClaudeTestEnv;

// CLAUDE_CONFIG_DIR names the folder, as the tool reads it.
void relocate(ClaudeTestEnv& env, const fs::path& folder) {
    env.platform.folders = resolveToolFolders(
        env.settings, env.home.path(), [folder](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "CLAUDE_CONFIG_DIR") return folder.string();
            return std::nullopt;
        });
}

TEST(ClaudeFolder, TheRelocatedFileIsReadAndRenewedInPlace) {
    ClaudeTestEnv env;
    const fs::path folder = env.home.path() / "config" / "claude";
    relocate(env, folder);
    // The default folder holds a live session of another account: it is not the one in use.
    const std::string other = ClaudeTestEnv::compact(
        ClaudeTestEnv::session("at_DEFAULT", "rt_DEFAULT", env.nowMillis() + 3.6e6));
    env.writeCredentialsFile(other);
    env.home.write(
        "config/claude/.credentials.json",
        ClaudeTestEnv::compact(ClaudeTestEnv::session("at_OLD", "rt_OLD", env.nowMillis() - 1000)));
    env.server.script("POST", ClaudeTestEnv::kTokenPath,
                      {ClaudeTestEnv::grant("at_NEW", "rt_NEW")});
    env.server.script("GET", ClaudeTestEnv::kUsagePath, {ClaudeTestEnv::usageOk()});

    ServiceUsage usage = fetch(env.platform);

    EXPECT_EQ(usage.error, std::nullopt);
    ASSERT_EQ(env.server.requestsTo(ClaudeTestEnv::kUsagePath).size(), 1u);
    EXPECT_EQ(env.server.requestsTo(ClaudeTestEnv::kUsagePath)[0].header("Authorization"),
              "Bearer at_NEW");
    std::optional<Json::OrderedJson> renewed =
        Json::parseOrderedObject(env.home.read("config/claude/.credentials.json"));
    ASSERT_TRUE(renewed);
    EXPECT_EQ((*renewed)["claudeAiOauth"]["refreshToken"], "rt_NEW");
    EXPECT_EQ(env.credentialsFile(), other);
}

TEST(ClaudeFolder, NothingFoundNamesARelocatedFolderOnly) {
    ClaudeTestEnv env;
    EXPECT_EQ(fetch(env.platform).error,
              "Sin credenciales de Claude Code. Abre `claude` en una terminal e inicia sesión "
              "(/login).");
    const fs::path folder = env.home.path() / "elsewhere";
    relocate(env, folder);
    EXPECT_EQ(fetch(env.platform).error,
              "Sin credenciales de Claude Code en " + folder.string() +
                  ". Abre `claude` en una terminal e inicia sesión (/login).");
    EXPECT_TRUE(env.server.requests().empty());
}

}  // namespace
}  // namespace tarvenix::ClaudeProvider
