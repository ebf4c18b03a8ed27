#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codex/codex_stores.h"
#include "support/private_secret_service.h"
#include "support/program_home.h"
#include "support/program_run.h"
#include "support/secret_service_bus.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

using testing::BusMonitor;
using testing::LockedCollection;
using testing::ProgramResult;
using testing::runProgram;
using testing::TempHome;

const std::string kClaudeLocked =
    "El llavero está bloqueado: desbloquéalo para que Tarvenix lea la sesión de Claude Code.";
const std::string kCodexLocked =
    "El llavero está bloqueado: desbloquéalo para que Tarvenix lea la sesión de Codex.";

struct HeadlessMode {
    const char* name;
    std::vector<std::string> arguments;
    bool tellsWhy;  // --status prints the label alone
};

void PrintTo(const HeadlessMode& mode, std::ostream* out) { *out << mode.name; }

// A home whose Claude Code and Codex sessions sit in a locked keyring, with a display set as a
// status bar started by the desktop has one, and the bus watched.
class LockedKeyringHome {
  protected:
    LockedKeyringHome() {
        testing::writeLoopbackSettings(home, server);
        // The Codex tool keeps its session in the keyring when it can, else in its file.
        home.write(".codex/config.toml", "cli_auth_credentials_store = \"auto\"\n");
    }

    bool ready() const {
        return service.ready() && claude.ready() && codex.ready() && monitor.watching();
    }

    ProgramResult run(const std::vector<std::string>& modeArguments) {
        testing::Environment environment = testing::isolatedEnvironment(home);
        environment["DBUS_SESSION_BUS_ADDRESS"] = service.address();
        environment["DISPLAY"] = ":0";
        std::vector<std::string> arguments = {TARVENIX_BINARY};
        arguments.insert(arguments.end(), modeArguments.begin(), modeArguments.end());
        const auto started = std::chrono::steady_clock::now();
        ProgramResult result = runProgram(arguments, environment);
        took = std::chrono::steady_clock::now() - started;
        return result;
    }

    TempHome home;
    testing::TlsTestServer server;
    testing::PrivateSecretService service{home};
    LockedCollection claude{service.address(),
                            {{"service", "Claude Code-credentials"}, {"account", "someone"}}};
    LockedCollection codex{
        service.address(),
        {{"service", "Codex Auth"}, {"username", CodexStores::keyringKey(home.path() / ".codex")}}};
    BusMonitor monitor{service.address()};
    std::chrono::steady_clock::duration took{};
};

class LockedKeyring : public LockedKeyringHome, public ::testing::TestWithParam<HeadlessMode> {};

// The program says so at once and never raises the unlock prompt.
TEST_P(LockedKeyring, IsNamedAtOnceWithoutAPrompt) {
    ASSERT_TRUE(ready()) << "the private Secret Service did not come up";
    const ProgramResult result = run(GetParam().arguments);

    EXPECT_EQ(result.signal, 0);
    EXPECT_LT(took, std::chrono::milliseconds(900));
    const std::string said = result.out + result.err;
    if (GetParam().tellsWhy) {
        EXPECT_NE(said.find(kClaudeLocked), std::string::npos) << said;
        EXPECT_NE(said.find(kCodexLocked), std::string::npos) << said;
    }
    EXPECT_EQ(said.find("Sin credenciales"), std::string::npos) << said;
    EXPECT_EQ(said.find("No encontré credenciales"), std::string::npos) << said;
    // Both were searched for, and nothing was asked to be unlocked.
    EXPECT_TRUE(monitor.awaitCalls("SearchItems", 2));
    EXPECT_EQ(monitor.calls("Unlock"), 0);
    EXPECT_EQ(monitor.calls("Prompt"), 0);
    EXPECT_TRUE(server.requests().empty());
}

class LockedKeyringBesideFiles : public LockedKeyringHome, public ::testing::Test {};

// The sessions the tools keep in files are used as ever.
TEST_F(LockedKeyringBesideFiles, TheFilesAreRead) {
    ASSERT_TRUE(ready()) << "the private Secret Service did not come up";
    testing::writeFreshSessions(home);
    server.script(
        "GET", "/api/oauth/usage",
        {testing::ScriptedResponse::json(200, testing::fixture("claude-usage-limits.json"))});
    server.script("GET", "/backend-api/wham/usage",
                  {testing::ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});

    const ProgramResult result = run({"--check"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find("== Claude Code [Max] =="), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("== Codex [Plus] =="), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("llavero"), std::string::npos) << result.out;
    EXPECT_EQ(monitor.calls("Prompt"), 0);
}

INSTANTIATE_TEST_SUITE_P(HeadlessModes, LockedKeyring,
                         ::testing::Values(HeadlessMode{"check", {"--check"}, true},
                                           HeadlessMode{"status", {"--status"}, false},
                                           HeadlessMode{"json", {"--json"}, true},
                                           HeadlessMode{"waybar", {"--waybar"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix
