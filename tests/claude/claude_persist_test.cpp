#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "claude/claude_provider.h"
#include "claude/claude_refresh.h"
#include "claude_test_env.h"
#include "credentials/digest.h"
#include "support/without_root_override.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using testing::ClaudeTestEnv;
using testing::ScriptedResponse;

Json::OrderedJson parsedOrdered(const std::string& bytes) {
    auto document = Json::parseOrderedObject(bytes);
    EXPECT_TRUE(document) << "not a JSON object";
    return document.value_or(Json::OrderedJson::object());
}

std::vector<std::string> keysOf(const Json::OrderedJson& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Written compactly: exactly what the compact writer makes of the same tree.
void expectCompact(const std::string& bytes) {
    EXPECT_EQ(bytes, Json::dumpCompact(parsedOrdered(bytes)));
}

class ClaudePersist : public ::testing::Test {
  protected:
    ClaudeTestEnv env;

    void grantEverything() {
        env.server.script("POST", ClaudeTestEnv::kTokenPath,
                          {ClaudeTestEnv::grant("new-access", "new-refresh")});
        env.server.script("GET", ClaudeTestEnv::kUsagePath, {ClaudeTestEnv::usageOk()});
    }
    double renewedExpiry() const { return (env.clock.now() + 3600) * 1000.0; }
};

// Each store that held the renewed session keeps what it alone held (the tool's tokens for other
// servers live only in its file); only the session itself is replaced. Our own copy is ours: it
// becomes the renewed document, with the digest of the refresh token it was renewed from.
TEST_F(ClaudePersist, EachStoreKeepsItsOwnMembers) {
    auto toolDocument = ClaudeTestEnv::session("tool-access", "shared-refresh", 300);
    toolDocument["keyringOnly"] = {{"note", "kept"}};
    env.putToolItem(ClaudeTestEnv::compact(toolDocument), "alice");

    auto fileDocument = parsedOrdered(testing::fixture("claude-credentials-full.json"));
    fileDocument["claudeAiOauth"]["refreshToken"] = "shared-refresh";
    fileDocument["claudeAiOauth"]["expiresAt"] = 200;
    const fs::path file = env.home.write(ClaudeTestEnv::kCredentialsFile, fileDocument.dump(2),
                                         fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_read);

    auto ownDocument = ClaudeTestEnv::session("own-access", "own-refresh", 100);
    ownDocument["ownExtra"] = {1, 2};
    env.putOwnItem(ClaudeTestEnv::compact(ownDocument));
    grantEverything();

    ASSERT_FALSE(ClaudeProvider::fetch(env.platform).error);

    // The tool's item expired last, so its session is the one renewed.
    ASSERT_NE(env.server.requestsTo(ClaudeTestEnv::kTokenPath)[0].body.find("shared%2Drefresh"),
              std::string::npos);
    Json::OrderedJson renewed = toolDocument["claudeAiOauth"];
    renewed["accessToken"] = "new-access";
    renewed["refreshToken"] = "new-refresh";
    renewed["expiresAt"] = renewedExpiry();

    Json::OrderedJson ownCopy = toolDocument;
    ownCopy["tarvenix"] = {{"succeeds", {sha256Hex("shared-refresh")}}};
    const struct {
        const char* store;
        std::string bytes;
        Json::OrderedJson before;
    } stores[] = {
        {"tool item", env.toolItem(), toolDocument},
        {"file", env.credentialsFile(), fileDocument},
        {"own copy", env.ownItem(), ownCopy},
    };
    for (const auto& s : stores) {
        SCOPED_TRACE(s.store);
        expectCompact(s.bytes);
        Json::OrderedJson expected = s.before;
        expected["claudeAiOauth"] = renewed;
        EXPECT_EQ(parsedOrdered(s.bytes), expected);
        EXPECT_EQ(keysOf(parsedOrdered(s.bytes)), keysOf(s.before));
    }
    const auto items = env.keyring.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].service, ClaudeTestEnv::kToolService);
    EXPECT_EQ(items[0].account, "alice");
    // Never wider than owner-only.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// Our own copy follows the tool: with neither the tool's item nor its file there (a logout), it is
// removed and nothing is sent; a renewal of the file's session creates neither the tool's item
// nor anything but our copy.
TEST_F(ClaudePersist, CreatesNeitherTheToolsItemNorItsFile) {
    env.putOwnItem(ClaudeTestEnv::compact(ClaudeTestEnv::session("a", "r", 1)));
    grantEverything();
    EXPECT_EQ(ClaudeProvider::fetch(env.platform).error,
              "Sin credenciales de Claude Code. Abre `claude` en una terminal e inicia sesión "
              "(/login).");
    EXPECT_TRUE(env.server.requests().empty());
    EXPECT_TRUE(env.keyring.items().empty());
    EXPECT_FALSE(fs::exists(env.home.path() / ClaudeTestEnv::kCredentialsFile));

    ClaudeTestEnv fileOnly;
    fileOnly.writeCredentialsFile(ClaudeTestEnv::compact(ClaudeTestEnv::session("a", "r", 1)));
    fileOnly.server.script("POST", ClaudeTestEnv::kTokenPath, {ClaudeTestEnv::grant("n", "m")});
    fileOnly.server.script("GET", ClaudeTestEnv::kUsagePath, {ClaudeTestEnv::usageOk()});
    ASSERT_FALSE(ClaudeProvider::fetch(fileOnly.platform).error);
    EXPECT_FALSE(fileOnly.keyring.find(serviceItem(ClaudeTestEnv::kToolService)));
    EXPECT_EQ(parsedOrdered(fileOnly.ownItem())["claudeAiOauth"],
              parsedOrdered(fileOnly.credentialsFile())["claudeAiOauth"]);
}

// A desktop keyring that refuses every write, or is locked and cannot ask, costs neither the
// fetch nor the file its renewed tokens; as the tool's file holds the session, nothing is lost
// and the user is not warned.
TEST_F(ClaudePersist, KeyringThatRefusesLeavesTheFileRenewed) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "refusing writes");
        ClaudeTestEnv local;
        const std::string tool = ClaudeTestEnv::compact(ClaudeTestEnv::session("t", "tr", 1));
        local.putToolItem(tool);
        local.writeCredentialsFile(tool);
        if (locked)
            local.keyring.setLocked(true);
        else
            local.keyring.setRefuseWrites(true);
        local.server.script("POST", ClaudeTestEnv::kTokenPath, {ClaudeTestEnv::grant("n", "m")});
        local.server.script("GET", ClaudeTestEnv::kUsagePath, {ClaudeTestEnv::usageOk()});

        const ServiceUsage usage = ClaudeProvider::fetch(local.platform);
        EXPECT_FALSE(usage.error);
        EXPECT_EQ(parsedOrdered(local.credentialsFile())["claudeAiOauth"]["accessToken"], "n");
        const auto items = local.keyring.items();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].data, tool);
        EXPECT_TRUE(usage.warnings.empty());
    }
}

struct GrantCase {
    std::string name;
    std::string answer;
    std::string accessToken;
    std::string refreshToken;
    double expiresAt;  // seconds after the fixed clock's now; NAN: the old value stays
};
std::ostream& operator<<(std::ostream& out, const GrantCase& c) { return out << c.name; }

class ClaudeGrant : public ClaudePersist, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(ClaudeGrant, RenewsOnlyWhatTheAnswerGives) {
    auto document = ClaudeTestEnv::session("old-access", "old-refresh", 1234);
    document["claudeAiOauth"]["unknownInside"] = "kept";
    document["unknownOutside"] = {{"deep", {1, 2}}};
    const ClaudeProvider::Lineage lineage{document, document["claudeAiOauth"]};
    env.server.script("POST", ClaudeTestEnv::kTokenPath,
                      {ScriptedResponse::json(200, GetParam().answer)});

    const ClaudeProvider::Exchange traded = ClaudeProvider::exchange(lineage, env.platform);

    ASSERT_EQ(traded.result, ClaudeProvider::Exchange::Result::granted);
    const auto& renewed = traded.renewed;
    ASSERT_TRUE(renewed);
    Json::OrderedJson expected = document["claudeAiOauth"];
    expected["accessToken"] = GetParam().accessToken;
    expected["refreshToken"] = GetParam().refreshToken;
    if (!std::isnan(GetParam().expiresAt)) {
        // Whole milliseconds, as the Claude Code tool writes them.
        expected["expiresAt"] = std::llround((env.clock.now() + GetParam().expiresAt) * 1000.0);
        EXPECT_TRUE(renewed->oauth["expiresAt"].is_number_integer());
    }
    EXPECT_EQ(renewed->oauth, expected);
    EXPECT_EQ(renewed->creds["claudeAiOauth"], expected);
    EXPECT_EQ(renewed->creds["unknownOutside"], document["unknownOutside"]);
    // Trading writes nothing; writing back is a step of its own.
    EXPECT_EQ(env.ownItem(), "");
}

const GrantCase kGrants[] = {
    {"access_token_only", R"({"access_token":"n"})", "n", "old-refresh", NAN},
    {"all_three", R"({"access_token":"n","refresh_token":"m","expires_in":3600})", "n", "m", 3600},
    {"fractional_lifetime", R"({"access_token":"n","expires_in":0.5})", "n", "old-refresh", 0.5},
    {"mistyped_extras_are_ignored", R"({"access_token":"n","refresh_token":7,"expires_in":"3600"})",
     "n", "old-refresh", NAN},
};
INSTANTIATE_TEST_SUITE_P(Answers, ClaudeGrant, ::testing::ValuesIn(kGrants),
                         [](const auto& info) { return info.param.name; });

TEST_F(ClaudePersist, WithoutRefreshTokenNothingIsSent) {
    auto document = ClaudeTestEnv::session("a", "r", 1);
    document["claudeAiOauth"].erase("refreshToken");
    const ClaudeProvider::Lineage lineage{document, document["claudeAiOauth"]};
    EXPECT_EQ(ClaudeProvider::exchange(lineage, env.platform).result,
              ClaudeProvider::Exchange::Result::noRefreshToken);
    EXPECT_TRUE(env.server.requests().empty());
    EXPECT_FALSE(env.keyring.find(serviceItem(ClaudeTestEnv::kOwnService)));
}

// An expiry beyond what a double holds cannot be written as JSON; rather than store a session
// without one, nothing is written, and the renewed token still serves this fetch.
TEST_F(ClaudePersist, UnwritableExpiryWritesNothingButServesTheFetch) {
    const std::string file = ClaudeTestEnv::compact(ClaudeTestEnv::session("a", "r", 1));
    env.writeCredentialsFile(file);
    env.server.script("POST", ClaudeTestEnv::kTokenPath,
                      {ScriptedResponse::json(200, R"({"access_token":"n","expires_in":1e308})")});
    env.server.script("GET", ClaudeTestEnv::kUsagePath, {ClaudeTestEnv::usageOk()});

    ASSERT_FALSE(ClaudeProvider::fetch(env.platform).error);
    EXPECT_EQ(env.server.requestsTo(ClaudeTestEnv::kUsagePath)[0].header("Authorization"),
              "Bearer n");
    EXPECT_EQ(env.credentialsFile(), file);
    EXPECT_FALSE(env.keyring.find(serviceItem(ClaudeTestEnv::kOwnService)));
}

TEST_F(ClaudePersist, FileThatCannotBeRewrittenStaysIntact) {
    const std::string file = ClaudeTestEnv::compact(ClaudeTestEnv::session("a", "r", 1));
    env.writeCredentialsFile(file);
    const fs::path folder = env.home.path() / ".claude";
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    grantEverything();

    ServiceUsage usage;
    {
        testing::WithoutRootOverride readOnlyForRootToo;
        usage = ClaudeProvider::fetch(env.platform);
    }

    EXPECT_FALSE(usage.error);
    EXPECT_EQ(env.server.requestsTo(ClaudeTestEnv::kUsagePath)[0].header("Authorization"),
              "Bearer new-access");
    EXPECT_EQ(env.credentialsFile(), file);
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        entries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{".credentials.json"});
    EXPECT_EQ(parsedOrdered(env.ownItem())["claudeAiOauth"]["accessToken"], "new-access");
}

TEST_F(ClaudePersist, NoTokenReachesTheTerminal) {
    env.writeCredentialsFile(ClaudeTestEnv::compact(
        ClaudeTestEnv::session("secret-old-access", "secret-old-refresh", env.nowMillis() + 6e6)));
    env.server.script("GET", ClaudeTestEnv::kUsagePath,
                      {ScriptedResponse::json(401, "{}"), ClaudeTestEnv::usageOk()});
    env.server.script("POST", ClaudeTestEnv::kTokenPath,
                      {ClaudeTestEnv::grant("secret-new-access", "secret-new-refresh")});

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(usage.error);
    EXPECT_EQ(out.find("secret"), std::string::npos) << out;
    EXPECT_EQ(err.find("secret"), std::string::npos) << err;
}

}  // namespace
}  // namespace tarvenix
