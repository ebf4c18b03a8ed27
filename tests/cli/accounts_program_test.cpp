#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/program_home.h"
#include "support/program_run.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

using nlohmann::json;
using testing::ReceivedRequest;
using testing::ScriptedResponse;

#ifdef TARVENIX_BINARY

// A home with two accounts of each service, every one signed in, and one entry of the setting
// that is not an account.
class AccountsProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::writeLoopbackSettings(
            home, server,
            {{"hasShownWelcome", true},
             {"accounts",
              json::array(
                  {{{"service", "codex"}, {"folder", "~/.codex-personal"}},
                   {{"service", "claude"}, {"folder", "~/.claude-work"}, {"name", "Trabajo"}},
                   {{"service", "claude"}, {"folder", "~/.claude"}},
                   {{"service", "gemini"}, {"folder", "~/.gemini"}}})}});
        testing::writeFreshSessions(home);
        home.write(".claude-work/.credentials.json", home.read(".claude/.credentials.json"));
        home.write(".codex-personal/auth.json", home.read(".codex/auth.json"));
        for (const char* path : {"/api/oauth/usage", "/backend-api/wham/usage"}) {
            const std::string fixture =
                path[1] == 'a' ? "claude-usage-limits.json" : "codex-usage.json";
            server.handle("GET", path, [fixture](const ReceivedRequest&) {
                return ScriptedResponse::json(200, testing::fixture(fixture));
            });
        }
    }

    testing::ProgramResult run(const char* option) {
        return testing::runProgram({TARVENIX_BINARY, option}, testing::isolatedEnvironment(home));
    }

    testing::TlsTestServer server;
    testing::TempHome home;
};

TEST_F(AccountsProgram, CheckHasAHeaderPerAccount) {
    const testing::ProgramResult result = run("--check");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> headers;
    for (std::size_t at = result.out.find("=="); at != std::string::npos;
         at = result.out.find("\n==", at + 1)) {
        const std::size_t from = result.out[at] == '\n' ? at + 1 : at;
        headers.push_back(result.out.substr(from, result.out.find('\n', from) - from));
    }
    EXPECT_EQ(headers, (std::vector<std::string>{
                           "== Claude Code [Max] ==", "== Claude Code · Trabajo [Max] ==",
                           "== Codex [Plus] ==", "== Codex · .codex-personal [Plus] =="}));
    EXPECT_EQ(result.err,
              "Aviso: la cuenta 4 del ajuste accounts nombra un servicio desconocido (gemini; "
              "valen claude y codex); no la uso.\n");
    EXPECT_EQ(server.requestsTo("/api/oauth/usage").size(), 2u);
    EXPECT_EQ(server.requestsTo("/backend-api/wham/usage").size(), 2u);

    // The history keeps each account's samples apart: the first's under no account, as before.
    const testing::ProgramResult history = run("--history");
    ASSERT_EQ(history.exitStatus, 0) << history.err;
    std::map<std::string, int> samples;
    std::istringstream lines(history.out);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const auto service = line.find(',') + 1;
        const auto rowId = line.find(',', line.find(',', service) + 1);
        ++samples[line.substr(service, rowId - service)];
    }
    const std::string at = home.path().string();
    EXPECT_EQ(samples, (std::map<std::string, int>{{"claude,", 3},
                                                   {"claude," + at + "/.claude-work", 3},
                                                   {"codex,", 2},
                                                   {"codex," + at + "/.codex-personal", 2}}));
}

TEST_F(AccountsProgram, JsonHasAnEntryPerAccountAndTheStatusBarsTheWorstPerService) {
    const testing::ProgramResult result = run("--json");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const json document = json::parse(result.out);
    EXPECT_EQ(document["schemaVersion"], 3);
    std::vector<json> accounts;
    for (const json& entry : document["services"])
        accounts.push_back({entry["id"], entry["account"]["name"], entry["account"]["folder"],
                            entry["error"], entry["rows"].size()});
    const std::string at = home.path().string();
    EXPECT_EQ(accounts, (std::vector<json>{
                            {"claude", nullptr, at + "/.claude", nullptr, 3},
                            {"claude", "Trabajo", at + "/.claude-work", nullptr, 3},
                            {"codex", nullptr, at + "/.codex", nullptr, 2},
                            {"codex", ".codex-personal", at + "/.codex-personal", nullptr, 2}}));

    const json line = json::parse(run("--waybar").out);
    EXPECT_EQ(line["text"], "C 18% · X 17%");
    const std::string tooltip = line["tooltip"];
    for (const char* title : {"Claude Code · Sesión", "Claude Code · Trabajo · Sesión",
                              "Codex · Sesión", "Codex · .codex-personal · Sesión"})
        EXPECT_NE(tooltip.find(std::string(title) + " de 5 h:"), std::string::npos) << title;
    EXPECT_EQ(run("--status").out, "C 18% · X 17%\n");
}

#endif

}  // namespace
}  // namespace tarvenix
