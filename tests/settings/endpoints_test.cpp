#include "settings/endpoints.h"

#include <gtest/gtest.h>

#include "build_config.h"
#include "platform/settings.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

using testing::TempHome;

TEST(Endpoints, VendorHostsByDefault) {
    TempHome home;
    Settings settings(home.settingsPath());
    EXPECT_EQ(Endpoints::codexTokenURL(settings), "https://auth.openai.com/oauth/token");
    EXPECT_EQ(Endpoints::codexUsageURL(settings), "https://chatgpt.com/backend-api/wham/usage");
    EXPECT_EQ(Endpoints::claudeTokenURL(settings), "https://platform.claude.com/v1/oauth/token");
    EXPECT_EQ(Endpoints::claudeUsageURL(settings), "https://api.anthropic.com/api/oauth/usage");
    std::string feedHost = Build::kUpdateFeedHost;
    if (feedHost.empty()) {
        EXPECT_FALSE(Endpoints::updateFeedURL(settings));
    } else {
        EXPECT_EQ(Endpoints::updateFeedURL(settings), "https://" + feedHost + "/api/version.json");
    }
}

TEST(Endpoints, HostSettingsReplaceTheDefaults) {
    TempHome home;
    home.write(".config/tarvenix/settings.json",
               R"({"codexTokenHost":"127.0.0.1:4431","codexUsageHost":"127.0.0.1:4432",
                   "claudeTokenHost":"localhost:4433","claudeUsageHost":"127.0.0.1",
                   "updateFeedHost":"127.0.0.1:4435"})");
    Settings settings(home.settingsPath());
    EXPECT_EQ(Endpoints::codexTokenURL(settings), "https://127.0.0.1:4431/oauth/token");
    EXPECT_EQ(Endpoints::codexUsageURL(settings), "https://127.0.0.1:4432/backend-api/wham/usage");
    EXPECT_EQ(Endpoints::claudeTokenURL(settings), "https://localhost:4433/v1/oauth/token");
    EXPECT_EQ(Endpoints::claudeUsageURL(settings), "https://127.0.0.1/api/oauth/usage");
    EXPECT_EQ(Endpoints::updateFeedURL(settings), "https://127.0.0.1:4435/api/version.json");
}

TEST(Endpoints, EmptyOrMistypedHostSettings) {
    TempHome home;
    home.write(".config/tarvenix/settings.json",
               R"({"codexTokenHost":"","codexUsageHost":443,"claudeTokenHost":null,
                   "updateFeedHost":""})");
    Settings settings(home.settingsPath());
    EXPECT_EQ(Endpoints::codexTokenURL(settings), "https://auth.openai.com/oauth/token");
    EXPECT_EQ(Endpoints::codexUsageURL(settings), "https://chatgpt.com/backend-api/wham/usage");
    EXPECT_EQ(Endpoints::claudeTokenURL(settings), "https://platform.claude.com/v1/oauth/token");
    // An empty feed host turns the update check off.
    EXPECT_FALSE(Endpoints::updateFeedURL(settings));
}

}  // namespace
}  // namespace tarvenix
