#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json.h"
#include "support/full_filesystem.h"
#include "support/program_home.h"
#include "support/program_run.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

using testing::ReceivedRequest;
using testing::runProgram;
using testing::ScriptedResponse;
using testing::TempHome;
using testing::TlsTestServer;

// A token endpoint that rotates refresh tokens: each one is good once, and the pair it returns
// replaces it. Usage answers accept only tokens it has issued.
class RotatingVendor {
  public:
    explicit RotatingVendor(TlsTestServer& server) {
        server.handle("POST", "/v1/oauth/token", [this](const ReceivedRequest& request) {
            return trade(request.body.find("refresh_token=" + encoded(claude_.refresh) + "&") !=
                             std::string::npos,
                         claude_, "c");
        });
        server.handle("POST", "/oauth/token", [this](const ReceivedRequest& request) {
            auto body = Json::parseObject(request.body);
            return trade(body && (*body).value("refresh_token", "") == codex_.refresh, codex_, "x");
        });
        server.handle("GET", "/api/oauth/usage", [this](const ReceivedRequest& request) {
            return accepts(request, claude_)
                       ? ScriptedResponse::json(200, testing::fixture("claude-usage-limits.json"))
                       : ScriptedResponse::json(401, "{}");
        });
        server.handle("GET", "/backend-api/wham/usage", [this](const ReceivedRequest& request) {
            return accepts(request, codex_)
                       ? ScriptedResponse::json(200, testing::fixture("codex-usage.json"))
                       : ScriptedResponse::json(401, "{}");
        });
    }

    struct Lineage {
        std::string refresh = "seed-refresh";
        std::vector<std::string> issuedAccess;
        int generation = 0;
        int refused = 0;  // trades of a refresh token that was spent already
    };
    Lineage claude() const {
        std::lock_guard lock(mutex_);
        return claude_;
    }
    Lineage codex() const {
        std::lock_guard lock(mutex_);
        return codex_;
    }

  private:
    static std::string encoded(const std::string& token) {
        std::string out;
        for (char c : token) out += c == '-' ? std::string("%2D") : std::string(1, c);
        return out;
    }
    ScriptedResponse trade(bool current, Lineage& lineage, const std::string& prefix) {
        std::lock_guard lock(mutex_);
        if (!current) {
            ++lineage.refused;
            return ScriptedResponse::json(400, R"({"error":"invalid_grant"})");
        }
        ++lineage.generation;
        const std::string n = std::to_string(lineage.generation);
        lineage.refresh = prefix + "refresh" + n;
        lineage.issuedAccess.push_back(prefix + "access" + n);
        nlohmann::json answer = {{"access_token", lineage.issuedAccess.back()},
                                 {"refresh_token", lineage.refresh},
                                 {"expires_in", 28800}};
        return ScriptedResponse::json(200, answer.dump());
    }
    bool accepts(const ReceivedRequest& request, const Lineage& lineage) const {
        std::lock_guard lock(mutex_);
        for (const auto& token : lineage.issuedAccess) {
            if (request.header("Authorization") == "Bearer " + token) return true;
        }
        return false;
    }

    mutable std::mutex mutex_;
    Lineage claude_;
    Lineage codex_;
};

void writeExpiredSessions(TempHome& home) {
    auto claude = nlohmann::json::parse(testing::fixture("claude-credentials-full.json"));
    claude["claudeAiOauth"]["accessToken"] = "seed-access";
    claude["claudeAiOauth"]["refreshToken"] = "seed-refresh";
    claude["claudeAiOauth"]["expiresAt"] = 1000;
    home.write(".claude/.credentials.json", claude.dump());
    auto codex = nlohmann::json::parse(testing::fixture("codex-auth.json"));
    codex["tokens"]["access_token"] = "seed-access";
    codex["tokens"]["refresh_token"] = "seed-refresh";
    home.write(".codex/auth.json", codex.dump());
}

// Several runs at once on an expired session: exactly one of them trades each service's refresh
// token, under the session's lock; the others wait for it, find its session and trade nothing, so
// a vendor that revokes a session on a reused token never sees one. Nothing is lost.
TEST(RenewalPrograms, RunsAtOnceTradeEachTokenOnceAndAllShowRows) {
    for (const int count : {3, 5}) {
        SCOPED_TRACE(std::to_string(count) + " runs");
        TlsTestServer server;
        TempHome home;
        RotatingVendor vendor(server);
        testing::writeLoopbackSettings(home, server);
        writeExpiredSessions(home);

        std::vector<std::future<testing::ProgramResult>> runs;
        for (int i = 0; i < count; ++i) {
            runs.push_back(std::async(std::launch::async, [&home] {
                return runProgram({TARVENIX_BINARY, "--check"}, testing::isolatedEnvironment(home));
            }));
        }
        for (auto& run : runs) {
            const testing::ProgramResult result = run.get();
            EXPECT_EQ(result.exitStatus, 0);
            EXPECT_EQ(result.out.find("ERROR"), std::string::npos) << result.out;
            EXPECT_NE(result.out.find("Sesión de 5 h — 12% usado"), std::string::npos)
                << result.out;
            EXPECT_NE(result.out.find("Sesión de 5 h — 83% usado"), std::string::npos)
                << result.out;
        }

        auto claude = Json::parseObject(home.read(".claude/.credentials.json"));
        auto codex = Json::parseObject(home.read(".codex/auth.json"));
        ASSERT_TRUE(claude && codex);
        EXPECT_EQ((*claude)["claudeAiOauth"]["refreshToken"], vendor.claude().refresh);
        EXPECT_EQ((*codex)["tokens"]["refresh_token"], vendor.codex().refresh);
        EXPECT_EQ(vendor.claude().generation, 1);
        EXPECT_EQ(vendor.codex().generation, 1);
        EXPECT_EQ(vendor.claude().refused, 0);
        EXPECT_EQ(vendor.codex().refused, 0);
        // The file's members nobody renews are still there.
        EXPECT_TRUE((*claude).contains("mcpOAuth"));
    }
}

// Another program holds the Codex tool's lock for longer than we wait: nothing is traded, the
// user is told why, and the session stays as it was for the next run.
TEST(RenewalPrograms, ALockHeldElsewhereIsWaitedForNotSpentPast) {
    TlsTestServer server;
    TempHome home;
    RotatingVendor vendor(server);
    testing::writeLoopbackSettings(home, server);
    writeExpiredSessions(home);
    const std::string codexFile = home.read(".codex/auth.json");
    const std::string lock = (home.path() / ".codex" / "auth.json.lock").string();
    testing::BackgroundProgram holder({"/usr/bin/flock", lock, "sleep", "60"}, {});
    ASSERT_TRUE(holder.started());
    for (int tries = 0; runProgram({"/usr/bin/flock", "-n", lock, "true"}, {}).exitStatus == 0;
         ++tries) {
        ASSERT_LT(tries, 200) << "the outside lock was never taken";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    const testing::ProgramResult result =
        runProgram({TARVENIX_BINARY, "--check"}, testing::isolatedEnvironment(home));

    EXPECT_NE(result.out.find("Otro programa está renovando la sesión de Codex; lo intento en la "
                              "próxima actualización."),
              std::string::npos)
        << result.out;
    EXPECT_EQ(vendor.codex().generation, 0);
    EXPECT_EQ(home.read(".codex/auth.json"), codexFile);
}

// A renewed session that could not be saved would be lost the moment the run ends: on a full disk
// the token is not spent, the report says why, and no secret is written anywhere.
TEST(RenewalPrograms, AFullDiskDeclinesTheRenewalBeforeSpendingTheToken) {
    TlsTestServer server;
    TempHome home;
    RotatingVendor vendor(server);
    testing::writeLoopbackSettings(home, server);
    writeExpiredSessions(home);
    const std::string codexFile = home.read(".codex/auth.json");
    testing::FullFilesystem full(home.path() / ".codex", testing::FullFilesystem::Exhaust::space,
                                 "auth.json", codexFile);

    const testing::ProgramResult result =
        runProgram({TARVENIX_BINARY, "--check"}, testing::isolatedEnvironment(home));

    const std::string reason =
        full.mounted() ? "no queda espacio en el disco" : "el archivo supera el tamaño permitido";
    EXPECT_NE(
        result.out.find("No renuevo la sesión de Codex: no puedo guardarla en " +
                        (home.path() / ".codex" / "auth.json").string() + " (" + reason + ")."),
        std::string::npos)
        << result.out;
    EXPECT_EQ(vendor.codex().generation, 0);
    EXPECT_NE(result.out.find("Sesión de 5 h — 12% usado"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("xrefresh"), std::string::npos);
    EXPECT_EQ(result.err.find("xaccess"), std::string::npos);
    EXPECT_EQ(home.read(".codex/auth.json"), codexFile);
}

}  // namespace
}  // namespace tarvenix
