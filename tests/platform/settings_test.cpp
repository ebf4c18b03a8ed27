#include "platform/settings.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json.h"
#include "support/temp_home.h"
#include "support/without_root_override.h"

namespace tarvenix {

void PrintTo(const SettingsProblem& problem, std::ostream* out) {
    *out << "line " << problem.line.value_or(0) << ": " << problem.reason;
}

namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::TempHome;

class SettingsTest : public ::testing::Test {
  protected:
    TempHome home;
    Settings settings{home.settingsPath()};

    void store(std::string_view bytes) { home.write(".config/tarvenix/settings.json", bytes); }
    std::string stored() const { return home.read(".config/tarvenix/settings.json"); }
};

TEST_F(SettingsTest, TypedReadsGiveNothingForMissingKeysAndOtherTypes) {
    store(R"({"b":true,"i":5,"neg":-3,"f":2.5,"s":"x","n":null,"big":1e300,
              "u":18446744073709551615,"arr":[1],"obj":{"i":1}})");

    EXPECT_EQ(settings.readBool("b"), true);
    EXPECT_EQ(settings.readInt("i"), 5);
    EXPECT_EQ(settings.readInt("neg"), -3);
    EXPECT_EQ(settings.readDouble("f"), 2.5);
    EXPECT_EQ(settings.readDouble("i"), 5.0);
    EXPECT_EQ(settings.readDouble("big"), 1e300);
    EXPECT_EQ(settings.readString("s"), "x");

    for (const char* key : {"i", "s", "n", "arr", "obj", "missing"})
        EXPECT_FALSE(settings.readBool(key)) << key;
    for (const char* key : {"f", "big", "u", "b", "s", "n", "missing"})
        EXPECT_FALSE(settings.readInt(key)) << key;
    for (const char* key : {"b", "s", "n", "obj", "missing"})
        EXPECT_FALSE(settings.readDouble(key)) << key;
    for (const char* key : {"b", "i", "n", "arr", "missing"})
        EXPECT_FALSE(settings.readString(key)) << key;
}

TEST_F(SettingsTest, NoFileOrAFileThatIsNotAnObjectReadsAsEmpty) {
    EXPECT_FALSE(settings.readBool("showClaude"));
    for (const char* bytes : {"", "[1,2]", "{\"showClaude\":", "\"text\"", "{\"a\":\"\xff\"}"}) {
        store(bytes);
        EXPECT_FALSE(settings.readBool("showClaude")) << bytes;
        EXPECT_FALSE(settings.readString("a")) << bytes;
    }
}

TEST_F(SettingsTest, WriteCreatesOwnerOnlyFolderAndFile) {
    ASSERT_FALSE(fs::exists(home.path() / ".config"));
    ASSERT_TRUE(settings.write("showCodex", false));
    EXPECT_EQ(settings.readBool("showCodex"), false);
    EXPECT_EQ(modeOf(home.path() / ".config" / "tarvenix"), 0700u);
    EXPECT_EQ(modeOf(home.settingsPath()), 0600u);
}

TEST_F(SettingsTest, WriteAndRemoveKeepEveryOtherKey) {
    store(R"({"caBundle":"/etc/ca.pem","nested":{"z":[1,{"y":null}]},"refreshIntervalMinutes":2})");
    ASSERT_TRUE(settings.write("refreshIntervalMinutes", 10));
    ASSERT_TRUE(settings.write("lastUpdateCheck", 1'800'000'000.5));
    ASSERT_TRUE(settings.remove("caBundle"));

    auto document = Json::parseObject(stored());
    ASSERT_TRUE(document);
    EXPECT_EQ(*document, Json::Json::parse(R"({"nested":{"z":[1,{"y":null}]},
        "refreshIntervalMinutes":10,"lastUpdateCheck":1800000000.5})"));
}

TEST_F(SettingsTest, AFileThatIsNotAnObjectIsKeptBesideBeforeTheUserOverwritesIt) {
    const std::string broken = "{\"showClaude\": tru";
    store(broken);
    ASSERT_TRUE(settings.write("showClaude", true, Settings::Origin::user));
    EXPECT_EQ(home.read(".config/tarvenix/settings.json.bad"), broken);
    EXPECT_EQ(settings.readBool("showClaude"), true);
    EXPECT_EQ(*Json::parseObject(stored()), Json::Json({{"showClaude", true}}));
    EXPECT_FALSE(settings.problem());
}

TEST_F(SettingsTest, WhatTheProgramRemembersNeverReplacesAFileThatDoesNotRead) {
    const std::string broken = "{\n  \"refreshIntervalMinutes\": 15,\n}\n";
    store(broken);
    EXPECT_FALSE(settings.write("hasShownWelcome", true));
    EXPECT_FALSE(settings.remove("lastUpdateCheck"));
    EXPECT_EQ(stored(), broken);
    EXPECT_FALSE(fs::exists(home.path() / ".config/tarvenix/settings.json.bad"));
    EXPECT_TRUE(settings.problem());

    // White space alone holds no settings to lose.
    store(" \n");
    EXPECT_TRUE(settings.write("hasShownWelcome", true));
    EXPECT_EQ(settings.readBool("hasShownWelcome"), true);
}

struct ProblemCase {
    const char* name;
    std::string bytes;
    std::optional<SettingsProblem> problem;
};

void PrintTo(const ProblemCase& c, std::ostream* out) { *out << c.name; }

class SettingsFileProblem : public SettingsTest,
                            public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(SettingsFileProblem, SaysWhereAndWhy) {
    store(GetParam().bytes);
    EXPECT_EQ(settings.problem(), GetParam().problem);
    EXPECT_EQ(settingsProblem(GetParam().bytes), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileProblem,
    ::testing::Values(
        ProblemCase{"an_object", R"({"showClaude":false})", std::nullopt},
        ProblemCase{"empty", "", std::nullopt},
        ProblemCase{"a_trailing_comma",
                    "{\n  \"refreshIntervalMinutes\": 15,\n  \"showCodex\": false,\n}\n",
                    SettingsProblem{4, "sobra una coma antes de «}»"}},
        ProblemCase{"a_trailing_comma_in_a_list", "{\"notifyThresholds\": [80, 95, ]}",
                    SettingsProblem{1, "sobra una coma antes de «]»"}},
        ProblemCase{"cut_short", "{\n\"showClaude\": true",
                    SettingsProblem{2, "el texto se acaba antes de tiempo"}},
        ProblemCase{"a_misspelt_value", "{\n\n\"showClaude\": ture}",
                    SettingsProblem{3, "JSON no válido junto a «u»"}},
        ProblemCase{"a_list", "\n[1, 2]", SettingsProblem{2, "no es un objeto JSON"}},
        ProblemCase{"nested_too_deep", std::string(100, '[') + std::string(100, ']'),
                    SettingsProblem{std::nullopt, "anida más de 64 niveles"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, AFileThatCannotBeReadIsNotOverwritten) {
    store(R"({"keep":"me"})");
    fs::permissions(home.settingsPath(), fs::perms::none);
    bool ok;
    {
        testing::WithoutRootOverride guard;
        ok = settings.write("showClaude", false);
    }
    EXPECT_FALSE(ok);
    fs::permissions(home.settingsPath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(stored(), R"({"keep":"me"})");
}

TEST_F(SettingsTest, ObserversHearOfEachChangeAfterTheFileHoldsIt) {
    std::vector<std::string> heard;
    std::vector<std::optional<std::int64_t>> seen;
    int token = settings.subscribe([&](std::string_view key) {
        heard.emplace_back(key);
        seen.push_back(settings.readInt("refreshIntervalMinutes"));
    });

    ASSERT_TRUE(settings.write("refreshIntervalMinutes", 15));
    ASSERT_TRUE(settings.remove("refreshIntervalMinutes"));
    EXPECT_EQ(heard,
              (std::vector<std::string>{"refreshIntervalMinutes", "refreshIntervalMinutes"}));
    EXPECT_EQ(seen, (std::vector<std::optional<std::int64_t>>{15, std::nullopt}));

    settings.unsubscribe(token);
    ASSERT_TRUE(settings.write("refreshIntervalMinutes", 1));
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SettingsTest, AFailedWriteReturnsFalseAndNotifiesNobody) {
    store(R"({"showClaude":true})");
    fs::permissions(home.path() / ".config" / "tarvenix",
                    fs::perms::owner_read | fs::perms::owner_exec);
    int calls = 0;
    settings.subscribe([&](std::string_view) { ++calls; });
    bool ok;
    {
        testing::WithoutRootOverride guard;
        ok = settings.write("showClaude", false);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(settings.readBool("showClaude"), true);
}

TEST_F(SettingsTest, AChangeByAnotherWriterIsSeenAtTheNextRead) {
    ASSERT_TRUE(settings.write("percentMode", "used"));
    Settings other(home.settingsPath());
    ASSERT_TRUE(other.write("percentMode", "remaining"));
    EXPECT_EQ(settings.readString("percentMode"), "remaining");
    store(R"({"percentMode":"used","menuBarStyle":"iconOnly"})");
    EXPECT_EQ(settings.readString("percentMode"), "used");
    // The next write starts from what is on disk, not from an older copy.
    ASSERT_TRUE(settings.write("showClaude", false));
    EXPECT_EQ(other.readString("menuBarStyle"), "iconOnly");
}

TEST(SettingsDefaultPath, FollowsXdgConfigHomeWhenItIsAbsolute) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    std::optional<std::string> savedXdg =
        oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
    std::optional<std::string> savedHome =
        oldHome ? std::optional<std::string>(oldHome) : std::nullopt;

    setenv("HOME", "/home/ana", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(Settings::defaultPath(), fs::path("/cfg/tarvenix/settings.json"));
    for (const char* ignored : {"", "relative/cfg"}) {
        setenv("XDG_CONFIG_HOME", ignored, 1);
        EXPECT_EQ(Settings::defaultPath(), fs::path("/home/ana/.config/tarvenix/settings.json"))
            << ignored;
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Settings::defaultPath(), fs::path("/home/ana/.config/tarvenix/settings.json"));

    if (savedXdg)
        setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (savedHome)
        setenv("HOME", savedHome->c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
}  // namespace tarvenix
