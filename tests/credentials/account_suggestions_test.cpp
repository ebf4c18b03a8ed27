#include "credentials/account_suggestions.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "claude/claude_stores.h"
#include "codex/codex_stores.h"
#include "platform/files.h"
#include "platform/secret_service_keyring.h"
#include "support/missing_part.h"
#include "support/secret_tool.h"
#include "support/temp_home.h"

namespace tarvenix {

void PrintTo(const AccountSuggestion& suggestion, std::ostream* out) {
    *out << Services::info(suggestion.service).key << " " << suggestion.folder;
}

namespace {

namespace fs = std::filesystem;

// What the settings window and the welcome window ask of a folder, over the real keyring.
FolderSessionCheck toolSessions(Keyring& keyring) {
    return [&keyring](ServiceId service, const fs::path& folder) {
        if (service == ServiceId::claude)
            return Files::exists(ClaudeStores::credentialsFile(folder));
        return CodexStores::sessionPresent(keyring, folder);
    };
}

SecretServiceKeyring::Options withoutPrompts() {
    SecretServiceKeyring::Options options = SecretServiceKeyring::optionsFromEnvironment();
    options.mayPrompt = false;
    return options;
}

// A home as a person with several accounts has it, on the private Secret Service.
class AccountSuggestionsTest : public ::testing::Test {
  public:
    void SetUp() override {
        if (std::string why = testing::whyNoTestSecretService(); !why.empty())
            TARVENIX_SKIP_MISSING_PART(why);
    }
    void TearDown() override {
        if (!codexItem.empty()) testing::secretToolClear(codexItem);
    }

    fs::path folder(const std::string& name) {
        fs::create_directories(home.path() / name);
        return home.path() / name;
    }
    void claudeSession(const std::string& name) { home.write(name + "/.credentials.json", "{}"); }
    void codexFile(const std::string& name) { home.write(name + "/auth.json", "{}"); }
    // The Codex tool's item for the folder, with the folder set to read it from the keyring.
    void codexKeyringSession(const std::string& name) {
        home.write(name + "/config.toml", "cli_auth_credentials_store = \"keyring\"\n");
        codexItem = {{"service", "Codex Auth"},
                     {"username", testing::codexKeyFromShell(home.path() / name)}};
        ASSERT_TRUE(testing::secretToolStore(codexItem, "{}", "Codex Auth"));
    }

    testing::TempHome home;
    SecretServiceKeyring keyring{withoutPrompts()};
    testing::Attributes codexItem;
};

TEST_F(AccountSuggestionsTest, OffersTheFoldersBesideTheDefaultsThatHoldASession) {
    claudeSession(".claude");  // the first account's
    claudeSession(".claude-work");
    claudeSession(".claude-listed");
    folder(".claude-empty");
    claudeSession(".claude-");  // no name after the dash
    claudeSession(".claudette");
    claudeSession("claude-visible");
    fs::create_directory_symlink(home.path() / ".claude-work", home.path() / ".claude-again");
    fs::create_directory_symlink(home.path() / ".claude-listed", home.path() / ".claude-alias");
    codexFile(".codex-personal");
    codexKeyringSession(".codex-keyring");
    // The configuration reads the keyring only, where this folder has nothing.
    codexFile(".codex-stale");
    home.write(".codex-stale/config.toml", "cli_auth_credentials_store = \"keyring\"\n");
    home.write(".codex-file", "not a folder");
    // A Claude Code session in a Codex folder is not a Codex account.
    claudeSession(".codex-other");
    // The first Codex account lives elsewhere, so the default folder is one more.
    codexFile(".codex");

    const std::vector<Account> taken = {
        {ServiceId::claude, home.path() / ".claude", {}},
        {ServiceId::codex, home.path() / "elsewhere" / "codex", {}},
        // Written with a trailing slash.
        {ServiceId::claude, home.path().string() + "/.claude-listed/", "Listed"},
        // The same folder as an account of the other service leaves this one free.
        {ServiceId::claude, home.path() / ".codex-personal", "Claude"},
    };
    EXPECT_EQ(AccountSuggestions::find(home.path(), taken, toolSessions(keyring)),
              (std::vector<AccountSuggestion>{
                  {ServiceId::claude, home.path() / ".claude-work"},
                  {ServiceId::codex, home.path() / ".codex"},
                  {ServiceId::codex, home.path() / ".codex-keyring"},
                  {ServiceId::codex, home.path() / ".codex-personal"},
              }));
}

TEST_F(AccountSuggestionsTest, AHomeThatCannotBeReadOffersNothing) {
    EXPECT_TRUE(
        AccountSuggestions::find(home.path() / "missing", {}, toolSessions(keyring)).empty());
}

TEST_F(AccountSuggestionsTest, AChosenFolderIsAnAccountOfEachToolWhoseSessionItHolds) {
    struct Case {
        const char* name;
        std::function<void(AccountSuggestionsTest&)> arrange;
        std::vector<ServiceId> services;
    };
    const std::vector<Case> cases = {
        {"claude", [](auto& t) { t.claudeSession("a"); }, {ServiceId::claude}},
        {"codex_file", [](auto& t) { t.codexFile("b"); }, {ServiceId::codex}},
        {"codex_keyring", [](auto& t) { t.codexKeyringSession("c"); }, {ServiceId::codex}},
        {"both",
         [](auto& t) {
             t.claudeSession("d");
             t.codexFile("d");
         },
         {ServiceId::claude, ServiceId::codex}},
        {"neither", [](auto& t) { t.home.write("e/notes.txt", "x"); }, {}},
    };
    char name = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        EXPECT_EQ(AccountSuggestions::servicesIn(home.path() / std::string(1, name++),
                                                 toolSessions(keyring)),
                  c.services);
    }
}

}  // namespace
}  // namespace tarvenix
