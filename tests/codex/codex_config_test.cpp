#include "codex/codex_config.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace tarvenix::CodexConfig {
namespace {

struct ConfigCase {
    const char* name;
    std::optional<std::string> toml;  // nothing: no config.toml
    CredentialsStore store;
};
void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class CodexConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(CodexConfig, ReadsOnlyTheTopLevelChoice) {
    const ConfigCase& c = GetParam();
    testing::TempHome home;
    if (c.toml) home.write("config.toml", *c.toml);
    EXPECT_EQ(credentialsStore(home.path()), c.store);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodexConfig,
    ::testing::Values(
        ConfigCase{"no_file", std::nullopt, CredentialsStore::file},
        ConfigCase{"keyring", "cli_auth_credentials_store = \"keyring\"\n",
                   CredentialsStore::keyring},
        ConfigCase{"auto_among_other_keys_with_a_comment",
                   "# mine\nmodel = \"o4\"\r\n  cli_auth_credentials_store='auto' # try it\n",
                   CredentialsStore::automatic},
        ConfigCase{"quoted_key", "\"cli_auth_credentials_store\" = \"keyring\"",
                   CredentialsStore::keyring},
        ConfigCase{"inside_a_table", "[profiles.work]\ncli_auth_credentials_store = \"keyring\"\n",
                   CredentialsStore::file},
        ConfigCase{"a_longer_key_is_another_key", "cli_auth_credentials_store_x = \"keyring\"\n",
                   CredentialsStore::file},
        ConfigCase{"not_a_text", "cli_auth_credentials_store = true\n", CredentialsStore::file},
        ConfigCase{"unknown_value", "cli_auth_credentials_store = \"ephemeral\"\n",
                   CredentialsStore::file},
        ConfigCase{"unterminated", "cli_auth_credentials_store = \"keyring\n",
                   CredentialsStore::file},
        ConfigCase{"not_text_at_all", std::string("\xff\xfe\0\x01", 4), CredentialsStore::file}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix::CodexConfig
