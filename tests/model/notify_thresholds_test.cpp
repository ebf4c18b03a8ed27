#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/settings.h"
#include "settings/app_settings.h"
#include "settings/settings_keys.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

struct StoredThresholds {
    const char* name;
    std::string file;  // the whole settings file; empty for none
    std::vector<double> expected;
};
void PrintTo(const StoredThresholds& c, std::ostream* out) { *out << c.name; }

class NotifyThresholds : public ::testing::TestWithParam<StoredThresholds> {};

TEST_P(NotifyThresholds, ReadsTheStoredArray) {
    testing::TempHome home;
    std::filesystem::create_directories(home.settingsPath().parent_path());
    if (!GetParam().file.empty()) {
        ASSERT_TRUE(Files::replaceAtomicallyOwnerOnly(home.settingsPath(), GetParam().file));
    }
    const Settings settings(home.settingsPath());
    EXPECT_EQ(AppSettings::notifyThresholds(settings), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotifyThresholds,
    ::testing::Values(
        StoredThresholds{"fresh_installation", "", {80, 95}},
        StoredThresholds{"empty_turns_them_off", R"({"notifyThresholds": []})", {}},
        StoredThresholds{"own_choice", R"({"notifyThresholds": [50, 75.5, 90]})", {50, 75.5, 90}},
        StoredThresholds{"not_an_array", R"({"notifyThresholds": 80})", {80, 95}},
        StoredThresholds{"members_not_numbers", R"({"notifyThresholds": ["80", 90, null]})", {90}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotifyThresholds, AreWrittenAsAnArray) {
    testing::TempHome home;
    Settings settings(home.settingsPath());
    ASSERT_TRUE(AppSettings::setNotifyThresholds(settings, {}));
    EXPECT_EQ(AppSettings::notifyThresholds(settings), std::vector<double>{});
    ASSERT_TRUE(AppSettings::setNotifyThresholds(settings, {80, 95}));
    EXPECT_EQ(AppSettings::notifyThresholds(settings), (std::vector<double>{80, 95}));
}

}  // namespace
}  // namespace tarvenix
