#include "codex/codex_credentials.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "credentials/file_session_store.h"
#include "support/temp_home.h"

namespace tarvenix::CodexProvider {
namespace {

struct AcceptedRow {
    const char* name;
    std::string file;  // JSON text, or a fixture name ending in .json
    std::string accessToken;
    std::optional<std::string> accountId;
};
void PrintTo(const AcceptedRow& row, std::ostream* out) { *out << row.name; }

class LoadCredentials : public ::testing::TestWithParam<AcceptedRow> {};

TEST_P(LoadCredentials, ReadsTheTokensAndKeepsTheWholeDocument) {
    const AcceptedRow& row = GetParam();
    testing::TempHome home;
    std::string text = row.file.ends_with(".json") ? testing::fixture(row.file) : row.file;
    home.write(".codex/auth.json", text);

    FileSessionStore store(home.path() / ".codex" / "auth.json", home.path() / "auth.json.lock");
    auto credentials = credentialsIn(store);
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->accessToken, row.accessToken);
    EXPECT_EQ(credentials->accountId, row.accountId);
    auto document = Json::parse(text);
    ASSERT_TRUE(document);
    EXPECT_EQ(credentials->root, *document);
    EXPECT_EQ(credentials->tokens, (*document)["tokens"]);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoadCredentials,
    ::testing::Values(
        AcceptedRow{"members_of_every_type", "codex-auth-every-type.json", "at_OLD_SECRET",
                    "00000000-0000-4000-8000-000000000000"},
        AcceptedRow{"empty_access_token_is_sent_as_is", R"({"tokens":{"access_token":""}})", "",
                    std::nullopt},
        AcceptedRow{"account_id_not_a_string", R"({"tokens":{"access_token":"a","account_id":7}})",
                    "a", std::nullopt},
        AcceptedRow{"api_key_beside_tokens",
                    R"({"OPENAI_API_KEY":"sk-x","tokens":{"access_token":"a","account_id":"b"}})",
                    "a", "b"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix::CodexProvider
