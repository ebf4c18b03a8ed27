#include "support/program_home.h"

#include <chrono>

#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix::testing {

void writeLoopbackSettings(TempHome& home, const TlsTestServer& server,
                           const nlohmann::json& extra) {
    nlohmann::json settings = {{"claudeTokenHost", server.host()},
                               {"claudeUsageHost", server.host()},
                               {"codexTokenHost", server.host()},
                               {"codexUsageHost", server.host()},
                               {"caBundle", TlsTestServer::caBundle().string()}};
    settings.update(extra);
    home.write(".config/tarvenix/settings.json", settings.dump());
}

void writeFreshSessions(TempHome& home) {
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto claude = nlohmann::json::parse(fixture("claude-credentials-full.json"));
    claude["claudeAiOauth"]["expiresAt"] = (now + 3600) * 1000;
    home.write(".claude/.credentials.json", claude.dump());
    home.write(".codex/auth.json", fixture("codex-auth.json"));
}

Environment isolatedEnvironment(const TempHome& home) {
    return {{"HOME", home.path().string()},
            {"XDG_CONFIG_HOME", (home.path() / ".config").string()},
            {"XDG_RUNTIME_DIR", home.path().string()},
            {"XDG_STATE_HOME", (home.path() / ".local" / "state").string()},
            {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt},
            {"LC_ALL", "C.UTF-8"}};
}

}  // namespace tarvenix::testing
