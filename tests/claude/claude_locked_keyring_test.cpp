#include <string>

#include <gtest/gtest.h>

#include "claude/claude_provider.h"
#include "claude_test_env.h"

namespace tarvenix {
namespace {

using testing::ClaudeTestEnv;

// The session sits in a keyring that is locked and may not be unlocked: the fetch says so, asks
// the servers nothing, and our own copy stays, as the tool has not logged out; the last good
// numbers, if any, still hold.
TEST(ClaudeLockedKeyring, IsNamedAndOurCopyStays) {
    ClaudeTestEnv env;
    const std::string session = ClaudeTestEnv::compact(
        ClaudeTestEnv::session("a-access", "a-refresh", env.nowMillis() + 3'600'000));
    env.putToolItem(session);
    env.putOwnItem(session);
    env.keyring.setLocked(true);

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    EXPECT_EQ(usage.error,
              "El llavero está bloqueado: desbloquéalo para que Tarvenix lea la "
              "sesión de Claude Code.");
    EXPECT_EQ(usage.errorKind, ErrorKind::passing) << "the tool has not signed out";
    EXPECT_TRUE(usage.rows.empty());
    EXPECT_TRUE(env.server.requests().empty());
    EXPECT_EQ(env.keyring.items().size(), 2u);
}

}  // namespace
}  // namespace tarvenix
