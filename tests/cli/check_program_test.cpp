#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/program_home.h"
#include "support/program_run.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

using testing::runProgram;
using testing::ScriptedResponse;
using testing::TempHome;
using testing::TlsTestServer;

// The program in a home of its own, pointed at the loopback server.
class CheckProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::writeLoopbackSettings(home, server);
        testing::writeFreshSessions(home);
    }

    testing::ProgramResult run() {
        return runProgram({TARVENIX_BINARY, "--check"}, testing::isolatedEnvironment(home));
    }

    TlsTestServer server;
    TempHome home;
};

TEST_F(CheckProgram, PrintsBothServicesAfterFetchingThemAtTheSameTime) {
    // Each answer takes a while, so two sequential fetches could not overlap.
    auto slow = [](std::string body) {
        ScriptedResponse response = ScriptedResponse::json(200, std::move(body));
        response.delay = std::chrono::milliseconds(400);
        return response;
    };
    server.script("GET", "/api/oauth/usage", {slow(testing::fixture("claude-usage-limits.json"))});
    server.script("GET", "/backend-api/wham/usage", {slow(testing::fixture("codex-usage.json"))});

    auto result = run();

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out,
              "== Claude Code [Max] ==\n"
              "  Sesión de 5 h — 12% usado (88% restante) · se reinicia en ahora\n"
              "  Semanal · Todos los modelos — 41% usado (59% restante) · se reinicia en ahora\n"
              "  Semanal · Fable — 82% usado (18% restante) · se reinicia en ahora\n"
              "== Codex [Plus] ==\n"
              "  Sesión de 5 h — 83% usado (17% restante) · se reinicia en ahora\n"
              "  Semanal — 30% usado (70% restante) · se reinicia en ahora\n");
    EXPECT_EQ(result.err, "");

    auto claude = server.requestsTo("/api/oauth/usage");
    auto codex = server.requestsTo("/backend-api/wham/usage");
    ASSERT_EQ(claude.size(), 1u);
    ASSERT_EQ(codex.size(), 1u);
    EXPECT_LT(claude[0].startedAt, codex[0].answeredAt);
    EXPECT_LT(codex[0].startedAt, claude[0].answeredAt);
}

TEST_F(CheckProgram, ReportsFailuresInsideTheReportAndStillExitsZero) {
    server.script("GET", "/api/oauth/usage", {ScriptedResponse::json(503, "busy")});
    home.write(".codex/auth.json", "not json");

    auto result = run();

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(
        result.out,
        "== Claude Code [Max] ==\n"
        "  ERROR: No pude consultar el uso de Claude (HTTP 503).\n"
        "== Codex [sin plan] ==\n"
        "  ERROR: No encontré credenciales de Codex. Ejecuta `codex login` en una terminal.\n");
    EXPECT_EQ(result.out.find("PLACEHOLDER"), std::string::npos);
    EXPECT_EQ(result.err.find("PLACEHOLDER"), std::string::npos);
}

// In a terminal there is no ↻ to press: the advice ends after logging in again. The machine
// outputs take their records from the same place.
TEST_F(CheckProgram, AnExpiredSessionSaysOnlyToLogInAgain) {
    auto claude = nlohmann::json::parse(testing::fixture("claude-credentials-full.json"));
    claude["claudeAiOauth"]["expiresAt"] = 1000;
    home.write(".claude/.credentials.json", claude.dump());
    server.script("POST", "/v1/oauth/token",
                  {ScriptedResponse::json(400, R"({"error":"invalid_grant"})")});
    server.script("GET", "/backend-api/wham/usage",
                  {ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});
    const std::string expired =
        "Sesión de Claude Code expirada. Abre `claude` en una terminal, ejecuta /login.";

    auto result = run();
    EXPECT_EQ(result.out.substr(0, result.out.find("== Codex")),
              "== Claude Code [Max] ==\n  ERROR: " + expired + "\n");
}

}  // namespace
}  // namespace tarvenix
