#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "claude/claude_provider.h"
#include "claude_test_env.h"
#include "platform/diagnostics.h"

namespace tarvenix {
namespace {

using testing::ClaudeTestEnv;

constexpr double kMinute = 60'000;

// The user's text stays "HTTP 0"; the verbose lines say why nothing came back.
class ClaudeFetchUnreachable : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string closed;
        {
            testing::TlsTestServer gone;
            closed = gone.host();
        }
        ASSERT_TRUE(env.settings.write("claudeTokenHost", closed));
        ASSERT_TRUE(env.settings.write("claudeUsageHost", closed));
    }

    ServiceUsage fetch() {
        const Diagnostics diagnostics(true,
                                      [this](std::string_view line) { lines.emplace_back(line); });
        const Platform platform{.http = env.http,
                                .keyring = env.keyring,
                                .home = env.home.path(),
                                .settings = env.settings,
                                .clock = env.clock,
                                .diagnostics = diagnostics};
        return ClaudeProvider::fetch(platform);
    }
    bool logged(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    void putFileSession(const std::string& access, const std::string& refresh, double expiresAt) {
        env.writeCredentialsFile(
            ClaudeTestEnv::compact(ClaudeTestEnv::session(access, refresh, expiresAt)));
    }

    ClaudeTestEnv env;
    std::vector<std::string> lines;
};

TEST_F(ClaudeFetchUnreachable, TheRenewalExchangeLogsWhyNothingCame) {
    putFileSession("old-access", "old-refresh", env.nowMillis() - kMinute);
    const ServiceUsage usage = fetch();
    EXPECT_EQ(usage.error,
              "No pude renovar la sesión de Claude Code: sin conexión con el servidor. Lo intento "
              "de nuevo en la próxima actualización.");
    EXPECT_TRUE(logged(
        "claude: intercambio del token de renovación: HTTP 0 (sin conexión con el servidor)"))
        << ::testing::PrintToString(lines);
}

TEST_F(ClaudeFetchUnreachable, TheUsageCallLogsWhyNothingCame) {
    putFileSession("fresh-access", "fresh-refresh", env.nowMillis() + 10 * kMinute);
    fetch();
    EXPECT_TRUE(logged("claude: consulta de uso: HTTP 0 (sin conexión con el servidor)"))
        << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace tarvenix
