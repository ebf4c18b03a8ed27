#include "history/history_recorder.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "fakes/fixed_clock.h"
#include "platform/diagnostics.h"
#include "platform/settings.h"
#include "settings/settings_keys.h"
#include "support/full_filesystem.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;

// One window's reset, the same for every fetch of a test.
constexpr Instant kReset = 1'800'000'000.0 + 5 * 3600;

ServiceUsage fetched(double used, Instant now) {
    ServiceUsage usage;
    usage.updatedAt = now;
    usage.rows.push_back(LimitRow{.id = "claude-5h",
                                  .title = "Sesión de 5 h",
                                  .usedPercent = used,
                                  .resetsAt = kReset,
                                  .windowSeconds = 18'000});
    return usage;
}

class Recorder : public ::testing::Test {
  protected:
    fs::path file() const { return home.path() / "state" / "history.sqlite3"; }
    std::size_t recorded() const {
        auto history = UsageHistory::openForReading(file());
        return history ? history->samples(0, std::nullopt).size() : 0;
    }

    testing::TempHome home;
    Settings settings{home.settingsPath()};
    testing::FixedClock clock;
    HistoryRecorder recorder{file(), settings, clock, Diagnostics::none()};
};

TEST_F(Recorder, RecordsEachFetchAndGivesTheRowsTheirWindow) {
    for (double used : {10.0, 12.0, 15.0}) {
        ServiceUsage usage = fetched(used, clock.now());
        recorder.take("claude", usage);
        ASSERT_FALSE(usage.rows[0].history.empty());
        EXPECT_EQ(usage.rows[0].history.back().usedPercent, used);
        clock.advance(300);
    }
    EXPECT_EQ(recorded(), 3U);
    ServiceUsage fromTray = fetched(15, clock.now() - 300);
    recorder.attach("claude", fromTray);
    EXPECT_EQ(fromTray.rows[0].history.size(), 3U);
    EXPECT_EQ(recorded(), 3U) << "records from elsewhere are not recorded again";
}

TEST_F(Recorder, KeptValuesAndFailedFetchesAreNotRecorded) {
    ServiceUsage kept = fetched(10, clock.now());
    kept.error = "Sin conexión";
    kept.stale = true;
    recorder.take("claude", kept);
    ServiceUsage failed;
    failed.error = "Sin conexión";
    recorder.take("claude", failed);
    EXPECT_EQ(recorded(), 0U);
}

TEST_F(Recorder, NoHistoryDaysMeansNoFileAndAnExistingOneUntouched) {
    ASSERT_TRUE(settings.write(SettingsKeys::kHistoryDays, 0));
    ServiceUsage usage = fetched(10, clock.now());
    recorder.take("claude", usage);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(usage.rows[0].history.empty());

    home.write("state/history.sqlite3", "kept as it is");
    recorder.take("claude", usage);
    EXPECT_EQ(home.read("state/history.sqlite3"), "kept as it is");
}

TEST_F(Recorder, ABadFileIsSetAsideWithOneWarningOnTheFetch) {
    home.write("state/history.sqlite3", std::string(4096, 'x'));
    ServiceUsage first = fetched(10, clock.now());
    recorder.take("claude", first);
    ASSERT_EQ(first.warnings.size(), 1U);
    EXPECT_NE(first.warnings[0].find("lo aparté como history.sqlite3.bad-"), std::string::npos);
    clock.advance(300);
    ServiceUsage second = fetched(12, clock.now());
    recorder.take("claude", second);
    EXPECT_TRUE(second.warnings.empty());
    EXPECT_EQ(recorded(), 2U);
}

TEST_F(Recorder, AFullDiskDropsTheSamplesAndKeepsTheFetch) {
    ServiceUsage usage = fetched(10, clock.now());
    recorder.take("claude", usage);
    ASSERT_EQ(recorded(), 1U);
    {
        testing::FullFilesystem full(file().parent_path(), testing::FullFilesystem::Exhaust::space,
                                     "filler", "");
        for (int i = 0; i < 50; ++i) {
            clock.advance(300);
            ServiceUsage later = fetched(11 + i * 0.1, clock.now());
            recorder.take("claude", later);
            EXPECT_FALSE(later.error);
            ASSERT_EQ(later.rows.size(), 1U);
            EXPECT_EQ(later.rows[0].history.back().usedPercent, 11 + i * 0.1);
        }
    }
    clock.advance(300);
    ServiceUsage after = fetched(20, clock.now());
    recorder.take("claude", after);
    EXPECT_GE(recorded(), 2U);
}

}  // namespace
}  // namespace tarvenix
