#include "claude/claude_lineages.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "claude_test_env.h"

namespace tarvenix {
namespace {

using testing::ClaudeTestEnv;

std::vector<std::string> accessTokens(const std::vector<ClaudeProvider::Lineage>& lineages) {
    std::vector<std::string> tokens;
    for (const auto& lineage : lineages) {
        tokens.push_back(Json::stringMember(lineage.oauth, "accessToken").value_or("?"));
    }
    return tokens;
}

// Among the tool's stores the session that expires last comes first. Our own copy never outranks
// them, even when it expires last, unless it is the successor of what a tool store holds.
TEST(ClaudeLineages, LatestExpiryFirstAcrossKeyringAndFile) {
    ClaudeTestEnv env;
    env.putToolItem(ClaudeTestEnv::compact(ClaudeTestEnv::session("tool", "r1", 100)));
    env.putOwnItem(ClaudeTestEnv::compact(ClaudeTestEnv::session("own", "r2", 300)));
    env.writeCredentialsFile(ClaudeTestEnv::compact(ClaudeTestEnv::session("file", "r3", 200)));

    const auto lineages = ClaudeProvider::loadLineages(env.platform);
    EXPECT_EQ(accessTokens(lineages), (std::vector<std::string>{"file", "tool"}));
    EXPECT_EQ(lineages[0].oauth, lineages[0].creds["claudeAiOauth"]);
}

TEST(ClaudeLineages, EqualExpiriesKeepTheWritingOrderWithoutMerging) {
    ClaudeTestEnv env;
    // The same session in the tool's item and its file, all equally fresh.
    const std::string same = ClaudeTestEnv::compact(ClaudeTestEnv::session("same", "r", 500));
    env.putToolItem(ClaudeTestEnv::compact(ClaudeTestEnv::session("item", "r", 500.0)));
    env.writeCredentialsFile(same);

    EXPECT_EQ(accessTokens(ClaudeProvider::loadLineages(env.platform)),
              (std::vector<std::string>{"same", "item"}));
}

TEST(ClaudeLineages, KeepsTheDocumentsOwnMemberOrder) {
    ClaudeTestEnv env;
    env.writeCredentialsFile(
        R"({"zeta":1,"claudeAiOauth":{"refreshToken":"r","alpha":2},"beta":3})");
    const auto lineages = ClaudeProvider::loadLineages(env.platform);
    ASSERT_EQ(lineages.size(), 1u);
    EXPECT_EQ(Json::dumpCompact(lineages[0].creds),
              R"({"zeta":1,"claudeAiOauth":{"refreshToken":"r","alpha":2},"beta":3})");
}

struct SourceCase {
    std::string name;
    std::string bytes;
    bool usable;
};
std::ostream& operator<<(std::ostream& out, const SourceCase& c) { return out << c.name; }

class ClaudeLineageSource : public ::testing::TestWithParam<SourceCase> {};

// Each odd document goes into each of the three sources in turn, beside one good source. Our own
// copy is not used beside a live session of the tool's, however usable it is.
TEST_P(ClaudeLineageSource, IsSkippedUnlessUsable) {
    const std::string good = ClaudeTestEnv::compact(ClaudeTestEnv::session("good", "r", 1000));
    for (int place = 0; place < 3; ++place) {
        SCOPED_TRACE("source " + std::to_string(place));
        ClaudeTestEnv env;
        const std::string& bad = GetParam().bytes;
        env.putToolItem(place == 0 ? bad : good);
        if (place == 1) env.putOwnItem(bad);
        env.writeCredentialsFile(place == 0 ? good : place == 2 ? bad : good);
        const std::size_t goodOnes = place == 1 ? 2 : 1;

        const bool counted = GetParam().usable && place != 1;

        const auto lineages = ClaudeProvider::loadLineages(env.platform);
        ASSERT_EQ(lineages.size(), goodOnes + (counted ? 1 : 0));
        EXPECT_EQ(Json::stringMember(lineages[0].oauth, "accessToken"), "good");
    }
}

const SourceCase kSources[] = {
    {"empty", "", false},
    {"not_json", R"({"claudeAiOauth":{"refreshToken":"r")", false},
    {"array_at_the_top", R"([{"claudeAiOauth":{"refreshToken":"r"}}])", false},
    {"oauth_a_string", R"({"claudeAiOauth":"r"})", false},
    {"oauth_an_array", R"({"claudeAiOauth":[{"refreshToken":"r"}]})", false},
    {"only_other_tools_tokens", R"({"mcpOAuth":{"server":{"accessToken":"a","refreshToken":"r"}}})",
     false},
    {"refresh_token_missing", R"({"claudeAiOauth":{"accessToken":"a","expiresAt":9e12}})", false},
    {"refresh_token_a_number", R"({"claudeAiOauth":{"refreshToken":5,"expiresAt":9e12}})", false},
    {"refresh_token_null", R"({"claudeAiOauth":{"refreshToken":null,"expiresAt":9e12}})", false},
    // The tool's mark for a dead session: nothing left to trade.
    {"empty_refresh_token", R"({"claudeAiOauth":{"refreshToken":""}})", false},
    // Counts, but sorts as if it had expired at 0: after the good one.
    {"expiry_as_text", R"({"claudeAiOauth":{"refreshToken":"r","expiresAt":"9999999999999"}})",
     true},
    {"negative_expiry", R"({"claudeAiOauth":{"refreshToken":"r","expiresAt":-1}})", true},
};
INSTANTIATE_TEST_SUITE_P(Documents, ClaudeLineageSource, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix
