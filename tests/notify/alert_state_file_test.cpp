#include "notify/alert_state_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "notify/limit_notifier.h"
#include "platform/diagnostics.h"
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

// What may stand where the state file should be, and what a load and a save make of it.
struct StateFileCase {
    const char* name;
    std::function<void(const fs::path& file)> prepare;
    bool saved;  // the save writes a regular file of ours there
    std::function<void(const fs::path& file)> check = {};  // what else must hold afterwards
};
void PrintTo(const StateFileCase& c, std::ostream* out) { *out << c.name; }

class AlertStateFilePlace : public ::testing::TestWithParam<StateFileCase> {};

TEST_P(AlertStateFilePlace, LoadsNothingItShouldNotAndSavesOnlyIntoAFileOfItsOwn) {
    testing::TempHome home;
    const fs::path file = home.path() / "tarvenix" / "notified.json";
    fs::create_directories(file.parent_path());
    GetParam().prepare(file);

    EXPECT_TRUE(AlertStateFile::load(file).empty());
    const LimitAlerts::State state{{"claude-5h", {std::nullopt, 80}}};
    int error = 0;
    EXPECT_EQ(AlertStateFile::save(file, state, &error), GetParam().saved) << error;
    if (GetParam().saved) {
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file)));
        EXPECT_EQ(AlertStateFile::load(file), state);
        EXPECT_EQ(testing::modeOf(file), 0600u);
    } else {
        EXPECT_EQ(error, EISDIR);
    }
    if (GetParam().check) GetParam().check(file);
}

const fs::path kLinkTarget = "notified-target.json";

INSTANTIATE_TEST_SUITE_P(
    Places, AlertStateFilePlace,
    ::testing::Values(
        StateFileCase{"larger_than_a_mebibyte",
                      [](const fs::path& f) {
                          // Valid JSON, so only the size keeps it from being read.
                          std::ofstream(f) << "{\"claude-5h\":{\"told\":80},"
                                           << "\"pad\":\""
                                           << std::string(AlertStateFile::kMaxBytes, 'x') << "\"}";
                      },
                      true},
        StateFileCase{"a_named_pipe",
                      [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, true},
        StateFileCase{"a_folder", [](const fs::path& f) { fs::create_directories(f / "inside"); },
                      false, [](const fs::path& f) { EXPECT_TRUE(fs::exists(f / "inside")); }},
        StateFileCase{"a_link_to_somebody_elses_file",
                      [](const fs::path& f) {
                          const fs::path target = f.parent_path().parent_path() / kLinkTarget;
                          std::ofstream(target) << "not ours";
                          fs::permissions(target, fs::perms::owner_all | fs::perms::group_read);
                          fs::create_symlink(target, f);
                      },
                      true,
                      [](const fs::path& f) {
                          const fs::path target = f.parent_path().parent_path() / kLinkTarget;
                          EXPECT_EQ(*Files::readWholeFile(target), "not ours");
                          EXPECT_EQ(testing::modeOf(target), 0740u);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// A state file that cannot be saved costs no alert, and is said once in a verbose run.
TEST(AlertStateFile, AFolderInItsPlaceIsSaidOnceAndTheAlertsGoOn) {
    testing::TempHome home;
    const fs::path file = home.path() / "notified.json";
    fs::create_directories(file);
    std::vector<std::string> lines;
    const Diagnostics diagnostics(true, [&](std::string_view line) { lines.emplace_back(line); });
    int sent = 0;
    LimitNotifier notifier(
        file, [&](const LimitAlerts::Alert&) { ++sent; }, diagnostics);
    for (double used : {60.0, 85.0, 96.0}) {
        ServiceUsage usage;
        usage.rows = {LimitRow{.id = "claude-5h",
                               .title = "Sesión de 5 h",
                               .usedPercent = used,
                               .resetsAt = 2'000'000'000.0}};
        notifier.review({{"Claude Code", "claude-", usage}}, {80, 95}, 1'999'990'000.0);
    }
    EXPECT_EQ(sent, 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("avisos: no puedo guardar " + file.string() +
                            " (hay una carpeta en su lugar)"),
              std::string::npos)
        << lines[0];
}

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
