#include <chrono>
#include <sched.h>
#include <string>

#include <gtest/gtest.h>

#include "cli/qt_module.h"
#include "support/program_home.h"
#include "support/program_run.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

using testing::ScriptedResponse;

// Keeps this thread, and every program it starts, on the first processor it may use.
class OnOneProcessor {
  public:
    OnOneProcessor() {
        ok_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; ok_ && cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        ok_ = ok_ && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneProcessor() { sched_setaffinity(0, sizeof saved_, &saved_); }
    bool ok() const { return ok_; }

  private:
    cpu_set_t saved_{};
    bool ok_ = false;
};

TEST(OneProcessor, TheSnapshotAsksBothServicesAtOnce) {
    SKIP_WITHOUT_QT_MODULE();
    testing::TlsTestServer server;
    testing::TempHome home;
    testing::writeLoopbackSettings(home, server);
    testing::writeFreshSessions(home);
    auto slow = [](std::string body) {
        ScriptedResponse response = ScriptedResponse::json(200, std::move(body));
        response.delay = std::chrono::milliseconds(500);
        return response;
    };
    server.script("GET", "/api/oauth/usage", {slow(testing::fixture("claude-usage-limits.json"))});
    server.script("GET", "/backend-api/wham/usage", {slow(testing::fixture("codex-usage.json"))});

    testing::ProgramResult result;
    {
        OnOneProcessor pinned;
        ASSERT_TRUE(pinned.ok());
        result = testing::runProgram(
            {TARVENIX_BINARY, "--snapshot", (home.path() / "panel.png").string()},
            testing::isolatedEnvironment(home));
    }

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    auto claude = server.requestsTo("/api/oauth/usage");
    auto codex = server.requestsTo("/backend-api/wham/usage");
    ASSERT_EQ(claude.size(), 1u);
    ASSERT_EQ(codex.size(), 1u);
    // Each one reached the server before the other was answered.
    EXPECT_LT(claude[0].startedAt, codex[0].answeredAt);
    EXPECT_LT(codex[0].startedAt, claude[0].answeredAt);
}

}  // namespace
}  // namespace tarvenix
