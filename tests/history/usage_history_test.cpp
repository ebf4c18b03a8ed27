#include "history/usage_history.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::TempHome;

constexpr Instant kNow = 1'800'000'000;
constexpr double kDay = 86'400;

HistorySample sample(const std::string& rowId, double used, Instant at) {
    return HistorySample{.service = "claude",
                         .account = "",
                         .rowId = rowId,
                         .title = "Sesión de 5 h",
                         .usedPercent = used,
                         .resetsAt = at + 3600,
                         .windowSeconds = 18'000,
                         .fetchedAt = at};
}

class HistoryFile : public ::testing::Test {
  protected:
    fs::path file() const { return home.path() / "state" / "tarvenix" / "history.sqlite3"; }
    UsageHistory::Opening open(Instant now = kNow) {
        return UsageHistory::open(file(), now, {.busyTimeout = std::chrono::milliseconds(50)});
    }
    // The files beside the history whose names say they were set aside.
    std::vector<fs::path> setAside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(file().parent_path()))
            if (entry.path().filename().string().starts_with("history.sqlite3.bad-") &&
                !entry.path().string().ends_with("-wal") &&
                !entry.path().string().ends_with("-shm"))
                found.push_back(entry.path());
        return found;
    }

    TempHome home;
};

TEST_F(HistoryFile, RecordsSamplesIntoAPrivateFileAndReadsThemBack) {
    auto opening = open();
    ASSERT_TRUE(opening.history);
    EXPECT_FALSE(opening.warning);
    EXPECT_EQ(opening.history->record(
                  {sample("claude-5h", 10, kNow - 600), sample("claude-7d", 3, kNow - 600)},
                  kNow - 600, 90),
              UsageHistory::Outcome::recorded);
    EXPECT_EQ(opening.history->record({sample("claude-5h", 12, kNow)}, kNow, 90),
              UsageHistory::Outcome::recorded);

    EXPECT_EQ(modeOf(file()), 0600U);
    EXPECT_EQ(modeOf(file().parent_path()), 0700U);
    const auto rows = opening.history->rowSamples("claude", "", "claude-5h", 0);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].usedPercent, 10);
    EXPECT_EQ(rows[1].usedPercent, 12);
    EXPECT_EQ(rows[1].resetsAt, kNow + 3600);
    EXPECT_EQ(rows[1].windowSeconds, 18'000);
    EXPECT_EQ(rows[1].title, "Sesión de 5 h");
    EXPECT_EQ(opening.history->samples(kNow - 1, std::nullopt).size(), 1U);
    EXPECT_EQ(opening.history->samples(0, std::string("codex")).size(), 0U);
    EXPECT_EQ(opening.history->samples(0, std::string("claude")).size(), 3U);
}

TEST_F(HistoryFile, ReopeningTheCurrentSchemaKeepsEverything) {
    ASSERT_EQ(open().history->record({sample("claude-5h", 10, kNow)}, kNow, 90),
              UsageHistory::Outcome::recorded);
    auto again = open();
    ASSERT_TRUE(again.history);
    EXPECT_FALSE(again.warning);
    EXPECT_FALSE(again.history->readOnly());
    EXPECT_EQ(again.history->rowSamples("claude", "", "claude-5h", 0).size(), 1U);
    EXPECT_TRUE(setAside().empty());
}

TEST_F(HistoryFile, PrunesWhatIsOlderThanTheKeptDaysAtMostOnceADay) {
    auto history = open().history;
    ASSERT_TRUE(history);
    // The first write prunes (there is no mark yet); this old sample comes after it.
    ASSERT_EQ(history->record({sample("claude-5h", 1, kNow)}, kNow, 2),
              UsageHistory::Outcome::recorded);
    ASSERT_EQ(history->record({sample("claude-5h", 2, kNow - 10 * kDay)}, kNow + 60, 2),
              UsageHistory::Outcome::recorded);
    EXPECT_EQ(history->rowSamples("claude", "", "claude-5h", 0).size(), 2U)
        << "pruned again within the day";

    ASSERT_EQ(history->record({sample("claude-5h", 3, kNow + kDay)}, kNow + kDay, 2),
              UsageHistory::Outcome::recorded);
    const auto left = history->rowSamples("claude", "", "claude-5h", 0);
    ASSERT_EQ(left.size(), 2U);
    EXPECT_EQ(left[0].usedPercent, 1);
    EXPECT_EQ(left[1].usedPercent, 3);
}

struct BadFile {
    const char* name;
    void (*make)(const fs::path& file);
};
void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Another program's statement on the file, through a connection of its own.
void runSql(const fs::path& file, const char* sql) {
    auto db = Sqlite::open(file, true, false);
    ASSERT_TRUE(db);
    ASSERT_EQ(Sqlite::exec(db->get(), sql), SQLITE_OK);
}

class BadHistoryFile : public HistoryFile, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadHistoryFile, IsSetAsideWithOneWarningAndANewOneStarted) {
    fs::create_directories(file().parent_path());
    GetParam().make(file());

    auto opening = open();
    ASSERT_TRUE(opening.history);
    ASSERT_TRUE(opening.warning);
    EXPECT_NE(opening.warning->find("history.sqlite3.bad-"), std::string::npos) << *opening.warning;
    const auto aside = setAside();
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(aside[0].filename().string(), "history.sqlite3.bad-20270115T080000Z");
    EXPECT_EQ(opening.history->record({sample("claude-5h", 10, kNow)}, kNow, 90),
              UsageHistory::Outcome::recorded);
    EXPECT_EQ(opening.history->rowSamples("claude", "", "claude-5h", 0).size(), 1U);
    EXPECT_FALSE(open().warning) << "the new file is good";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadHistoryFile,
    ::testing::Values(
        BadFile{"random_bytes",
                [](const fs::path& file) {
                    std::mt19937 random(7);
                    std::string bytes(8192, '\0');
                    for (char& c : bytes) c = static_cast<char>(random());
                    writeBytes(file, bytes);
                }},
        BadFile{"truncated",
                [](const fs::path& file) {
                    {
                        auto history = UsageHistory::open(file, kNow, {}).history;
                        std::vector<HistorySample> many;
                        for (int i = 0; i < 2000; ++i)
                            many.push_back(sample("claude-5h", 1, kNow - i));
                        history->record(many, kNow, 90);
                    }
                    fs::resize_file(file, 1000);
                }},
        BadFile{"directory_in_its_place", [](const fs::path& file) { fs::create_directory(file); }},
        BadFile{"someone_elses_database",
                [](const fs::path& file) { runSql(file, "CREATE TABLE notes (text TEXT)"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryFile, ANewerSchemaIsLeftAloneAndOnlyRead) {
    ASSERT_EQ(open().history->record({sample("claude-5h", 10, kNow)}, kNow, 90),
              UsageHistory::Outcome::recorded);
    runSql(file(), "PRAGMA user_version = 7");
    const auto before = fs::last_write_time(file());
    const auto size = fs::file_size(file());

    auto opening = open();
    ASSERT_TRUE(opening.history);
    ASSERT_TRUE(opening.warning);
    EXPECT_NE(opening.warning->find("versión más nueva"), std::string::npos);
    EXPECT_TRUE(opening.history->readOnly());
    EXPECT_EQ(opening.history->record({sample("claude-5h", 20, kNow + 60)}, kNow + 60, 90),
              UsageHistory::Outcome::readOnly);
    EXPECT_EQ(opening.history->rowSamples("claude", "", "claude-5h", 0).size(), 1U);
    opening.history.reset();
    EXPECT_EQ(fs::last_write_time(file()), before);
    EXPECT_EQ(fs::file_size(file()), size);
    EXPECT_TRUE(setAside().empty());
}

TEST_F(HistoryFile, AWriteLockHeldPastTheBusyTimeoutDropsTheSample) {
    auto history = open().history;
    ASSERT_TRUE(history);
    auto holder = open().history;
    ASSERT_TRUE(holder);
    // Another connection holds the write lock, as another process would.
    ASSERT_EQ(holder->record({}, kNow, 90), UsageHistory::Outcome::recorded);
    auto locker = Sqlite::open(file(), false, false);
    ASSERT_TRUE(locker);
    ASSERT_EQ(Sqlite::exec(locker->get(), "BEGIN IMMEDIATE"), SQLITE_OK);

    EXPECT_EQ(history->record({sample("claude-5h", 10, kNow)}, kNow, 90),
              UsageHistory::Outcome::busy);
    ASSERT_EQ(Sqlite::exec(locker->get(), "COMMIT"), SQLITE_OK);
    EXPECT_EQ(history->record({sample("claude-5h", 11, kNow + 1)}, kNow + 1, 90),
              UsageHistory::Outcome::recorded);
    const auto rows = history->rowSamples("claude", "", "claude-5h", 0);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].usedPercent, 11);
}

TEST_F(HistoryFile, TwoProcessesRecordingAtOnceBothLand) {
    constexpr int kEach = 200;
    std::vector<pid_t> children;
    for (const char* row : {"claude-5h", "claude-7d"}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child opens the file itself, the first of them possibly making it.
            auto history = UsageHistory::open(file(), kNow, {}).history;
            int failures = history ? 0 : 1;
            for (int i = 0; history && i < kEach; ++i)
                if (history->record({sample(row, i, kNow + i)}, kNow + i, 90) !=
                    UsageHistory::Outcome::recorded)
                    ++failures;
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto history = UsageHistory::openForReading(file());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->rowSamples("claude", "", "claude-5h", 0).size(),
              static_cast<std::size_t>(kEach));
    EXPECT_EQ(history->rowSamples("claude", "", "claude-7d", 0).size(),
              static_cast<std::size_t>(kEach));
}

TEST_F(HistoryFile, ReadingNeedsAFileOfOurs) {
    EXPECT_FALSE(UsageHistory::openForReading(file()));
    EXPECT_FALSE(fs::exists(file())) << "reading makes nothing";
    fs::create_directories(file().parent_path());
    writeBytes(file(), "not a database at all, just text");
    EXPECT_FALSE(UsageHistory::openForReading(file()));
}

}  // namespace
}  // namespace tarvenix
