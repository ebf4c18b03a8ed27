#include "settings/app_settings.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/settings.h"
#include "settings/settings_keys.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

using testing::TempHome;

struct Choices {
    std::int64_t interval = 5;
    bool showClaude = true;
    bool showCodex = true;
    MenuBarStyle style = MenuBarStyle::iconAndPercents;
    PercentMode mode = PercentMode::remaining;
    bool welcomeShown = false;
    Instant lastUpdateCheck = 0;
    std::optional<std::filesystem::path> caBundle;
    bool preferNativeWayland = false;
};

Choices read(const Settings& settings) {
    return {AppSettings::refreshIntervalMinutes(settings),
            AppSettings::isShown(settings, ServiceId::claude),
            AppSettings::isShown(settings, ServiceId::codex),
            AppSettings::menuBarStyle(settings),
            AppSettings::percentMode(settings),
            AppSettings::hasShownWelcome(settings),
            AppSettings::lastUpdateCheck(settings),
            AppSettings::caBundle(settings),
            AppSettings::preferNativeWayland(settings)};
}

void expectChoices(const Choices& actual, const Choices& expected) {
    EXPECT_EQ(actual.interval, expected.interval);
    EXPECT_EQ(actual.showClaude, expected.showClaude);
    EXPECT_EQ(actual.showCodex, expected.showCodex);
    EXPECT_EQ(actual.style, expected.style);
    EXPECT_EQ(actual.mode, expected.mode);
    EXPECT_EQ(actual.welcomeShown, expected.welcomeShown);
    EXPECT_EQ(actual.lastUpdateCheck, expected.lastUpdateCheck);
    EXPECT_EQ(actual.caBundle, expected.caBundle);
    EXPECT_EQ(actual.preferNativeWayland, expected.preferNativeWayland);
}

struct ReadCase {
    std::string name;
    std::optional<std::string> file;  // absent: no settings file at all
    Choices expected;
};

void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class AppSettingsReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(AppSettingsReading, FallsBackToTheDefaultForAnythingUnexpected) {
    const ReadCase& row = GetParam();
    TempHome home;
    if (row.file) home.write(".config/tarvenix/settings.json", *row.file);
    Settings settings(home.settingsPath());

    expectChoices(read(settings), row.expected);
    EXPECT_EQ(Files::exists(home.settingsPath()), row.file.has_value()) << "reading never writes";
}

Choices with(auto edit) {
    Choices choices;
    edit(choices);
    return choices;
}

INSTANTIATE_TEST_SUITE_P(
    Files, AppSettingsReading,
    ::testing::Values(
        ReadCase{"FreshInstallHasNoFile", std::nullopt, {}}, ReadCase{"EmptyObject", "{}", {}},
        ReadCase{
            "EverythingSet",
            R"({"refreshIntervalMinutes":10,"showClaude":false,"showCodex":false,"menuBarStyle":"iconAndWorst",
                     "percentMode":"used","hasShownWelcome":true,"lastUpdateCheck":1765000000.25,
                     "caBundle":"/etc/ca.pem","preferNativeWayland":true})",
            {10, false, false, MenuBarStyle::iconAndWorst, PercentMode::used, true, 1765000000.25,
             "/etc/ca.pem", true}},
        ReadCase{
            "WrongJsonTypes",
            R"({"refreshIntervalMinutes":"10","showClaude":"false","showCodex":0,"menuBarStyle":1,
                     "percentMode":true,"hasShownWelcome":"yes","lastUpdateCheck":"1765000000",
                     "caBundle":7,"preferNativeWayland":"true"})",
            {}},
        ReadCase{
            "NullValues",
            R"({"refreshIntervalMinutes":null,"showClaude":null,"showCodex":null,"menuBarStyle":null,
                     "percentMode":null,"hasShownWelcome":null,"lastUpdateCheck":null,
                     "caBundle":null,"preferNativeWayland":null})",
            {}},
        ReadCase{"AnEmptyCaBundleIsTheSystemsStore", R"({"caBundle":""})", {}},
        ReadCase{"UsedInCapitalsIsRemaining", R"({"percentMode":"Used"})", {}},
        ReadCase{"UsedWithASpaceIsRemaining", R"({"percentMode":"used "})", {}},
        ReadCase{"RemainingSpelledOut", R"({"percentMode":"remaining"})", {}},
        ReadCase{"IconOnly", R"({"menuBarStyle":"iconOnly"})",
                 with([](Choices& c) { c.style = MenuBarStyle::iconOnly; })},
        ReadCase{"UnknownStyle", R"({"menuBarStyle":"iconandworst"})", {}},
        ReadCase{"IntervalZeroMeansFive", R"({"refreshIntervalMinutes":0})", {}},
        ReadCase{"IntervalMinusThreeMeansFive", R"({"refreshIntervalMinutes":-3})", {}},
        ReadCase{"IntervalOne", R"({"refreshIntervalMinutes":1})",
                 with([](Choices& c) { c.interval = 1; })},
        ReadCase{"IntervalAsFractionIsTheWrongType", R"({"refreshIntervalMinutes":2.0})", {}},
        ReadCase{"IntervalAtTheCap", R"({"refreshIntervalMinutes":525600})",
                 with([](Choices& c) { c.interval = 525'600; })},
        ReadCase{"HugeIntervalIsCapped", R"({"refreshIntervalMinutes":9223372036854775807})",
                 with([](Choices& c) { c.interval = AppSettings::kMaxRefreshIntervalMinutes; })},
        ReadCase{"IntervalBeyondSixtyFourBitsIsUnreadable",
                 R"({"refreshIntervalMinutes":18446744073709551615})",
                 {}},
        ReadCase{"IntegerStamp", R"({"lastUpdateCheck":1700})",
                 with([](Choices& c) { c.lastUpdateCheck = 1700; })},
        ReadCase{"FileNotAnObject", R"([{"showClaude":false}])", {}},
        ReadCase{"FileNotJson", "showClaude=false", {}}),
    [](const auto& info) { return info.param.name; });

TEST(AppSettingsWriting, EachSetterWritesItsKeyAndKeepsTheOthers) {
    TempHome home;
    home.write(".config/tarvenix/settings.json", R"({"updateFeedHost":"feed.example.org"})");
    Settings settings(home.settingsPath());

    ASSERT_TRUE(AppSettings::setRefreshIntervalMinutes(settings, 15));
    ASSERT_TRUE(AppSettings::setShown(settings, ServiceId::claude, false));
    ASSERT_TRUE(AppSettings::setShown(settings, ServiceId::codex, false));
    ASSERT_TRUE(AppSettings::setMenuBarStyle(settings, MenuBarStyle::iconAndWorst));
    ASSERT_TRUE(AppSettings::setPercentMode(settings, PercentMode::used));
    ASSERT_TRUE(AppSettings::setHasShownWelcome(settings, true));
    ASSERT_TRUE(AppSettings::setLastUpdateCheck(settings, 1765000000.5));

    expectChoices(read(settings), {15, false, false, MenuBarStyle::iconAndWorst, PercentMode::used,
                                   true, 1765000000.5, std::nullopt, false});
    auto document = Json::parseObject(home.read(".config/tarvenix/settings.json"));
    ASSERT_TRUE(document);
    EXPECT_EQ((*document)["menuBarStyle"], "iconAndWorst");
    EXPECT_EQ((*document)["percentMode"], "used");
    EXPECT_EQ((*document)["refreshIntervalMinutes"], 15);
    EXPECT_EQ((*document)["updateFeedHost"], "feed.example.org");
}

}  // namespace
}  // namespace tarvenix
