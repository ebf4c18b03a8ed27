#include "settings/account_settings.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

using testing::TempHome;

// What one entry of the list reads as: the account (folder relative to the home) or a warning.
struct Expected {
    ServiceId service;
    std::string folder;  // "" for the home itself
    std::string name;
};

struct ReadCase {
    std::string name;
    std::string accounts;  // the setting's JSON value
    std::vector<Expected> expected;
    std::vector<std::string> warnings;
};

void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class AccountSettingsReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(AccountSettingsReading, KeepsTheValidEntriesAndWarnsOncePerIgnoredOne) {
    const ReadCase& row = GetParam();
    TempHome home;
    home.write(".config/tarvenix/settings.json", R"({"accounts":)" + row.accounts + "}");
    Settings settings(home.settingsPath());
    const std::vector<Account> firsts = {{ServiceId::claude, home.path() / ".claude", ""},
                                         {ServiceId::codex, home.path() / ".codex", ""}};

    const AccountSettings::Read read = AccountSettings::read(settings, home.path(), firsts);

    std::vector<Account> expected;
    for (const Expected& account : row.expected) {
        expected.push_back({account.service, home.path() / account.folder, account.name});
    }
    EXPECT_EQ(read.accounts, expected);
    std::vector<std::string> warnings = row.warnings;
    for (std::string& warning : warnings) {
        if (auto at = warning.find("{file}"); at != std::string::npos)
            warning.replace(at, 6, home.settingsPath().string());
    }
    EXPECT_EQ(read.warnings, warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AccountSettingsReading,
    ::testing::Values(
        ReadCase{"NamedAndUnnamed",
                 R"([{"service":"claude","folder":"~/.claude-work","name":"Trabajo"},
                     {"service":"codex","folder":"~/.codex-personal/"}])",
                 {{ServiceId::claude, ".claude-work", "Trabajo"},
                  {ServiceId::codex, ".codex-personal/", ".codex-personal"}},
                 {}},
        ReadCase{"EmptyNameIsTheBaseName",
                 R"([{"service":"codex","folder":"~/cx","name":""}])",
                 {{ServiceId::codex, "cx", "cx"}},
                 {}},
        ReadCase{
            "FortyCharactersCountCharactersNotBytes",
            R"([{"service":"claude","folder":"~/a","name":"ñññññññññññññññññññññññññññññññññññññññń"},
                     {"service":"claude","folder":"~/b","name":"ñññññññññññññññññññññññññññññññññññññññññ"}])",
            {{ServiceId::claude, "a", "ñññññññññññññññññññññññññññññññññññññññń"}},
            {"la cuenta 2 del ajuste accounts tiene un nombre de más de 40 caracteres; no la "
             "uso."}},
        ReadCase{
            "EveryBadEntryOnce",
            R"([{"service":"gemini","folder":"~/.gemini"}, {"folder":"~/.x"},
                     {"service":"claude"}, {"service":"claude","folder":""},
                     {"service":"codex","folder":"codex-2"}, "~/.claude-2",
                     {"service":"codex","folder":"~/.codex-2"}])",
            {{ServiceId::codex, ".codex-2", ".codex-2"}},
            {"la cuenta 1 del ajuste accounts nombra un servicio desconocido (gemini; valen "
             "claude y codex); no la uso.",
             "la cuenta 2 del ajuste accounts no dice su servicio (claude o codex); no la uso.",
             "la cuenta 3 del ajuste accounts no dice su carpeta; no la uso.",
             "la cuenta 4 del ajuste accounts no dice su carpeta; no la uso.",
             "la cuenta 5 del ajuste accounts tiene una carpeta relativa (codex-2); escríbela "
             "desde / o desde ~/; no la uso.",
             "la cuenta 6 del ajuste accounts no es un objeto; no la uso."}},
        ReadCase{"RepeatsCountOnce",
                 R"([{"service":"claude","folder":"~/.claude-work","name":"Trabajo"},
                     {"service":"claude","folder":"~/.claude-work/","name":"Otra vez"},
                     {"service":"claude","folder":"~/x/../.claude-work"},
                     {"service":"claude","folder":"~/.claude/"},
                     {"service":"codex","folder":"~/.codex"},
                     {"service":"codex","folder":"~/.claude-work"}])",
                 {{ServiceId::claude, ".claude-work", "Trabajo"},
                  {ServiceId::codex, ".claude-work", ".claude-work"}},
                 {}},
        ReadCase{"NotAList",
                 R"({"service":"claude","folder":"~/.claude-work"})",
                 {},
                 {"el ajuste accounts de {file} no es una lista; no añado ninguna cuenta."}},
        ReadCase{"EmptyList", "[]", {}, {}}));

TEST(AccountSettings, AFolderLinkedToTheFirstAccountsIsTheFirstAccount) {
    TempHome home;
    std::filesystem::create_directories(home.path() / ".claude");
    std::filesystem::create_directory_symlink(home.path() / ".claude", home.path() / "linked");
    home.write(".config/tarvenix/settings.json",
               R"({"accounts":[{"service":"claude","folder":"~/linked"}]})");
    Settings settings(home.settingsPath());

    EXPECT_TRUE(AccountSettings::read(settings, home.path(),
                                      {{ServiceId::claude, home.path() / ".claude", ""}})
                    .accounts.empty());
}

TEST(AccountSettings, EditsKeepTheEntriesTheyDoNotTouch) {
    TempHome home;
    home.write(".config/tarvenix/settings.json",
               R"({"showCodex":false,"accounts":[{"service":"gemini","folder":"~/g"}]})");
    Settings settings(home.settingsPath());
    const Account work{ServiceId::claude, home.path() / ".claude-work", "Trabajo"};
    const Account elsewhere{ServiceId::codex, "/srv/codex-team", "codex-team"};

    ASSERT_TRUE(AccountSettings::add(settings, home.path(), work));
    ASSERT_TRUE(AccountSettings::add(settings, home.path(), elsewhere));
    EXPECT_EQ(settings.readJson("accounts")->dump(),
              R"([{"folder":"~/g","service":"gemini"},)"
              R"({"folder":"~/.claude-work","name":"Trabajo","service":"claude"},)"
              R"({"folder":"/srv/codex-team","service":"codex"}])");

    ASSERT_TRUE(AccountSettings::rename(settings, home.path(), work, "Empresa"));
    ASSERT_TRUE(AccountSettings::rename(settings, home.path(), elsewhere, "Equipo"));
    EXPECT_EQ(AccountSettings::read(settings, home.path()).accounts,
              (std::vector<Account>{{ServiceId::claude, work.folder, "Empresa"},
                                    {ServiceId::codex, elsewhere.folder, "Equipo"}}));

    ASSERT_TRUE(AccountSettings::rename(settings, home.path(), work, ""));
    ASSERT_TRUE(AccountSettings::remove(settings, home.path(), elsewhere));
    EXPECT_EQ(settings.readJson("accounts")->dump(),
              R"([{"folder":"~/g","service":"gemini"},)"
              R"({"folder":"~/.claude-work","service":"claude"}])");
    EXPECT_EQ(settings.readBool("showCodex"), false);
}

}  // namespace
}  // namespace tarvenix
