#include "notify/alert_state_file.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;

TEST(AlertStateFile, WhatWasToldSurvivesASaveAndALoad) {
    testing::TempHome home;
    const fs::path file = home.path() / "state" / "tarvenix" / "notified.json";
    LimitAlerts::State state{{"claude-5h", {1'780'000'000.5, 95}},
                             {"codex-primary_window", {std::nullopt, 80}}};
    ASSERT_TRUE(AlertStateFile::save(file, state));
    EXPECT_EQ(AlertStateFile::load(file), state);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

struct BadFile {
    const char* name;
    std::string text;
    LimitAlerts::State expected;
};
void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

class AlertStateFileContents : public ::testing::TestWithParam<BadFile> {};

TEST_P(AlertStateFileContents, KeepsWhatItCanRead) {
    testing::TempHome home;
    const fs::path file = home.path() / "notified.json";
    ASSERT_TRUE(Files::replaceAtomicallyOwnerOnly(file, GetParam().text));
    EXPECT_EQ(AlertStateFile::load(file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AlertStateFileContents,
    ::testing::Values(BadFile{"not_json", "{", {}}, BadFile{"an_array", "[1,2]", {}},
                      BadFile{"entry_not_an_object",
                              R"({"claude-5h": 95, "codex-x": {"told": 80}})",
                              {{"codex-x", {std::nullopt, 80}}}},
                      BadFile{"members_of_the_wrong_type",
                              R"({"claude-5h": {"told": "95", "resetsAt": "soon"}})",
                              {{"claude-5h", {std::nullopt, 0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlertStateFile, AMissingFileIsNothingTold) {
    testing::TempHome home;
    EXPECT_TRUE(AlertStateFile::load(home.path() / "absent.json").empty());
}

TEST(AlertStateFile, LivesUnderTheStateHome) {
    const fs::path home = "/home/ana";
    ::setenv("XDG_STATE_HOME", "/tmp/xdg-state", 1);
    EXPECT_EQ(AlertStateFile::defaultPath(home), "/tmp/xdg-state/tarvenix/notified.json");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(AlertStateFile::defaultPath(home), "/home/ana/.local/state/tarvenix/notified.json");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(AlertStateFile::defaultPath(home), "/home/ana/.local/state/tarvenix/notified.json");
}

}  // namespace
}  // namespace tarvenix
