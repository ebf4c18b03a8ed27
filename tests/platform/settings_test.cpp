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

TEST_F(SettingsTest, AFileThatIsNotAnObjectIsKeptBesideBeforeItIsOverwritten) {
    const std::string broken = "{\"showClaude\": tru";
    store(broken);
    ASSERT_TRUE(settings.write("showClaude", true));
    EXPECT_EQ(home.read(".config/tarvenix/settings.json.bad"), broken);
    EXPECT_EQ(settings.readBool("showClaude"), true);
    EXPECT_EQ(*Json::parseObject(stored()), Json::Json({{"showClaude", true}}));
}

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
