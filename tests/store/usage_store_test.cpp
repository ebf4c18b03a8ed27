#include "store/usage_store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fixed_clock.h"
#include "model/format_util.h"
#include "platform/settings.h"
#include "settings/app_settings.h"
#include "settings/settings_keys.h"
#include "support/manual_executor.h"
#include "support/service_accounts.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

using testing::FixedClock;
using testing::ManualExecutor;
using testing::TempHome;

constexpr Instant kStart = 1'800'000'000.0;
constexpr auto kBoundedWait = std::chrono::seconds(10);

ServiceUsage usageWithRow(const std::string& id, double used) {
    ServiceUsage usage;
    usage.rows.push_back(
        LimitRow{.id = id, .title = "Sesión", .usedPercent = used, .resetsAt = kStart + 3600});
    usage.updatedAt = kStart;
    return usage;
}

ServiceUsage errorUsage(const std::string& text) {
    ServiceUsage usage;
    usage.error = text;
    return usage;
}

// Something a test can hold closed to keep a background job waiting, with a bounded wait.
class Gate {
  public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kBoundedWait, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A provider that answers from a script (the last answer repeats) and records when it was asked.
class ScriptedService {
  public:
    explicit ScriptedService(const FixedClock& clock) : clock_(clock) {}

    void answer(std::vector<ServiceUsage> answers) {
        std::lock_guard lock(mutex_);
        answers_.assign(answers.begin(), answers.end());
    }
    // Later fetches wait until the gate opens.
    void holdOn(std::shared_ptr<Gate> gate) {
        std::lock_guard lock(mutex_);
        gate_ = std::move(gate);
    }

    std::function<ServiceUsage()> fetcher() {
        return [this] {
            std::shared_ptr<Gate> gate;
            ServiceUsage result;
            {
                std::lock_guard lock(mutex_);
                startedAt_.push_back(clock_.now() - kStart);
                started_.notify_all();
                gate = gate_;
                if (!answers_.empty()) {
                    result = answers_.front();
                    if (answers_.size() > 1) answers_.pop_front();
                }
            }
            if (gate) gate->wait();
            return result;
        };
    }

    int fetches() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(startedAt_.size());
    }
    // Waits, bounded, until `count` fetches have begun on their threads.
    bool waitForFetches(int count) {
        std::unique_lock lock(mutex_);
        return started_.wait_for(lock, kBoundedWait,
                                 [&] { return static_cast<int>(startedAt_.size()) >= count; });
    }
    // Seconds after the test's start at which each fetch began.
    std::vector<double> startedAt() const {
        std::lock_guard lock(mutex_);
        return startedAt_;
    }

  private:
    const FixedClock& clock_;
    mutable std::mutex mutex_;
    std::condition_variable started_;
    std::deque<ServiceUsage> answers_;
    std::shared_ptr<Gate> gate_;
    std::vector<double> startedAt_;
};

// An update check answering from a script; counts its calls.
class ScriptedUpdateCheck {
  public:
    void answer(std::vector<std::optional<UpdateInfo>> answers) {
        std::lock_guard lock(mutex_);
        answers_.assign(answers.begin(), answers.end());
    }
    std::function<std::optional<UpdateInfo>()> checker() {
        return [this] {
            std::lock_guard lock(mutex_);
            ++calls_;
            if (answers_.empty()) return std::optional<UpdateInfo>{};
            auto result = answers_.front();
            if (answers_.size() > 1) answers_.pop_front();
            return result;
        };
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    mutable std::mutex mutex_;
    std::deque<std::optional<UpdateInfo>> answers_;
    int calls_ = 0;
};

class UsageStoreTest : public ::testing::Test {
  protected:
    std::unique_ptr<UsageStore> makeStore() {
        return std::make_unique<UsageStore>(UsageStore::Dependencies{
            .accounts = testing::firstAccounts,
            .fetch = testing::byService(claude.fetcher(), codex.fetcher()),
            .checkUpdateIfDue = update.checker(),
            .settings = settings,
            .clock = clock,
            .executor = executor,
        });
    }
    // Lets the store finish everything it started.
    void settle() { ASSERT_TRUE(executor.runUntilIdle()); }

    TempHome home;
    Settings settings{home.settingsPath()};
    FixedClock clock{kStart};
    ScriptedService claude{clock};
    ScriptedService codex{clock};
    ScriptedUpdateCheck update;
    ManualExecutor executor{clock};
};

TEST_F(UsageStoreTest, StartsEmptyStartsItsTimerAndRefreshesOnceTheOwningThreadRuns) {
    auto store = makeStore();

    EXPECT_TRUE(store->claude().rows.empty());
    EXPECT_FALSE(store->claude().error);
    EXPECT_TRUE(store->codex().rows.empty());
    EXPECT_FALSE(store->isRefreshing());
    EXPECT_FALSE(store->updateAvailable());
    EXPECT_EQ(store->now(), kStart);
    // Earlier than any real time, and still a number that elapsed time compares against.
    EXPECT_LT(store->lastRefresh(), 0.0);
    EXPECT_GE(kStart - store->lastRefresh(), 1e12);
    EXPECT_EQ(executor.timerCount(), 1);
    EXPECT_EQ(claude.fetches(), 0) << "the first refresh runs on the owning thread, after creation";

    clock.advance(0.01);
    settle();
    EXPECT_EQ(claude.fetches(), 1);
    EXPECT_EQ(codex.fetches(), 1);
    EXPECT_DOUBLE_EQ(store->lastRefresh(), kStart + 0.01);
    EXPECT_EQ(update.calls(), 1);
}

TEST_F(UsageStoreTest, OneCycleAnnouncesItsStartItsEndAndTheUpdateAndCallsDoneAfterTheCheck) {
    claude.answer({usageWithRow("claude-session", 40)});
    codex.answer({usageWithRow("codex-primary", 70)});
    update.answer({UpdateInfo{"9.0", "https://example.org/tarvenix", std::nullopt}});
    auto store = makeStore();

    std::vector<std::string> trace;
    store->subscribe([&] {
        std::string state = "claude=" + std::to_string(store->claude().rows.size()) +
                            " codex=" + std::to_string(store->codex().rows.size()) +
                            " refreshing=" + (store->isRefreshing() ? "yes" : "no") + " now=+" +
                            std::to_string(static_cast<int>(store->now() - kStart)) + " update=" +
                            (store->updateAvailable() ? store->updateAvailable()->version : "-");
        trace.push_back(state);
    });
    bool doneCalled = false;
    executor.runPending();  // the refresh started at creation
    clock.advance(5);
    store->refresh([&] { doneCalled = true; });  // dropped: one is running
    EXPECT_TRUE(doneCalled) << "a dropped call is over at once";
    doneCalled = false;
    settle();

    // The records, the time and the end of the refresh arrive as one change.
    std::vector<std::string> expected = {
        "claude=0 codex=0 refreshing=yes now=+0 update=-",
        "claude=1 codex=1 refreshing=no now=+5 update=-",
        "claude=1 codex=1 refreshing=no now=+5 update=9.0",
    };
    EXPECT_EQ(trace, expected);

    trace.clear();
    store->refresh([&] { doneCalled = true; });
    EXPECT_FALSE(doneCalled) << "done waits for the fetches and the update check";
    settle();
    EXPECT_TRUE(doneCalled);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "claude=1 codex=1 refreshing=no now=+5 update=9.0");
}

TEST_F(UsageStoreTest, RunsBothFetchesAtTheSameTime) {
    auto codexStarted = std::make_shared<Gate>();
    std::atomic<bool> claudeSawCodexRunning = false;
    auto store = std::make_unique<UsageStore>(
        UsageStore::Dependencies{.accounts = testing::firstAccounts,
                                 .fetch = testing::byService(
                                     [&] {
                                         claudeSawCodexRunning = codexStarted->wait();
                                         return usageWithRow("claude-session", 10);
                                     },
                                     [&] {
                                         codexStarted->open();
                                         return usageWithRow("codex-primary", 20);
                                     }),
                                 .checkUpdateIfDue = update.checker(),
                                 .settings = settings,
                                 .clock = clock,
                                 .executor = executor});
    settle();

    EXPECT_TRUE(claudeSawCodexRunning)
        << "the Codex fetch did not start while Claude's was running";
    EXPECT_EQ(store->claude().rows.size(), 1u);
    EXPECT_EQ(store->codex().rows.size(), 1u);
}

// One change of state, however many fields it assigns, is one announcement; a step that
// changes nothing announces nothing.
struct AnnouncementCase {
    const char* name;
    std::function<void(Settings&)> set;             // before the store is made
    std::vector<std::optional<UpdateInfo>> checks;  // what the update checks find, in turn
    // What the test does once the first refresh is over, with the executor.
    std::function<void(UsageStore&, ManualExecutor&)> act;
    std::vector<std::string> expected;  // the state at each announcement
};

void PrintTo(const AnnouncementCase& c, std::ostream* os) { *os << c.name; }

class UsageStoreAnnouncements : public UsageStoreTest,
                                public ::testing::WithParamInterface<AnnouncementCase> {};

TEST_P(UsageStoreAnnouncements, OneAnnouncementPerChangeOfState) {
    const AnnouncementCase& c = GetParam();
    if (c.set) c.set(settings);
    claude.answer({usageWithRow("claude-session", 10),
                   ServiceUsage{std::nullopt,
                                {LimitRow{.id = "a", .title = "A", .usedPercent = 1},
                                 LimitRow{.id = "b", .title = "B", .usedPercent = 2}},
                                std::nullopt,
                                std::nullopt,
                                {}}});
    codex.answer({usageWithRow("codex-primary", 20), errorUsage("Sin conexión")});
    update.answer(c.checks);
    auto store = makeStore();
    settle();

    std::vector<std::string> trace;
    store->subscribe([&] {
        trace.push_back("claude=" + std::to_string(store->claude().rows.size()) +
                        " codex=" + (store->codex().error ? "error" : "rows") +
                        " refreshing=" + (store->isRefreshing() ? "yes" : "no") + " now=+" +
                        std::to_string(static_cast<int>(store->now() - kStart)) + " update=" +
                        (store->updateAvailable() ? store->updateAvailable()->version : "-"));
    });
    c.act(*store, executor);
    settle();
    EXPECT_EQ(trace, c.expected);
}

const UpdateInfo kVersion9{"9.0", "https://example.org/9.0", std::nullopt};
const UpdateInfo kVersion10{"10.0", "https://example.org/10.0", std::nullopt};

INSTANTIATE_TEST_SUITE_P(
    Changes, UsageStoreAnnouncements,
    ::testing::Values(
        AnnouncementCase{"ARefreshIsItsStartThenBothRecordsTogether",
                         {},
                         {},
                         [](UsageStore& store, ManualExecutor&) { store.refresh(); },
                         {"claude=1 codex=rows refreshing=yes now=+0 update=-",
                          "claude=2 codex=error refreshing=no now=+0 update=-"}},
        AnnouncementCase{"TheSameVersionFoundAgainIsNoChange",
                         {},
                         {kVersion9},
                         [](UsageStore& store, ManualExecutor&) { store.refresh(); },
                         {"claude=1 codex=rows refreshing=yes now=+0 update=9.0",
                          "claude=2 codex=error refreshing=no now=+0 update=9.0"}},
        AnnouncementCase{"ANewerVersionIsAChangeOfItsOwn",
                         {},
                         {kVersion9, kVersion10},
                         [](UsageStore& store, ManualExecutor&) { store.refresh(); },
                         {"claude=1 codex=rows refreshing=yes now=+0 update=9.0",
                          "claude=2 codex=error refreshing=no now=+0 update=9.0",
                          "claude=2 codex=error refreshing=no now=+0 update=10.0"}},
        // The rows reset at +3600: their countdowns turn just past +0 ("59m") and +60 ("58m").
        AnnouncementCase{"ATickThatOnlyMovesTheTime",
                         {},
                         {},
                         [](UsageStore&, ManualExecutor& executor) { executor.advance(90); },
                         {"claude=1 codex=rows refreshing=no now=+0 update=-",
                          "claude=1 codex=rows refreshing=no now=+60 update=-"}},
        AnnouncementCase{"ATickThatStartsARefreshIsOneChangeWithIt",
                         [](Settings& s) { AppSettings::setRefreshIntervalMinutes(s, 1); },
                         {},
                         [](UsageStore&, ManualExecutor& executor) { executor.advance(60); },
                         {"claude=1 codex=rows refreshing=no now=+0 update=-",
                          "claude=1 codex=rows refreshing=yes now=+60 update=-",
                          "claude=2 codex=error refreshing=no now=+60 update=-"}},
        AnnouncementCase{"ADroppedRefreshChangesNothing",
                         {},
                         {},
                         [](UsageStore& store, ManualExecutor&) {
                             store.refresh();
                             store.refresh();
                         },
                         {"claude=1 codex=rows refreshing=yes now=+0 update=-",
                          "claude=2 codex=error refreshing=no now=+0 update=-"}},
        AnnouncementCase{"WithNothingShownTheStartAndTheEndStillTell",
                         [](Settings& s) {
                             AppSettings::setShown(s, ServiceId::claude, false);
                             AppSettings::setShown(s, ServiceId::codex, false);
                         },
                         {},
                         [](UsageStore& store, ManualExecutor&) { store.refresh(); },
                         {"claude=0 codex=rows refreshing=yes now=+0 update=-",
                          "claude=0 codex=rows refreshing=no now=+0 update=-"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsageStoreTest, TwoQuickRefreshCallsFetchEachServiceOnce) {
    auto store = makeStore();
    settle();
    ASSERT_EQ(claude.fetches(), 1);

    int done = 0;
    store->refresh([&] { ++done; });
    store->refresh([&] { ++done; });
    EXPECT_EQ(done, 1) << "the second call returns at once";
    settle();
    EXPECT_EQ(done, 2);
    EXPECT_EQ(claude.fetches(), 2);
    EXPECT_EQ(codex.fetches(), 2);
}

struct IntervalCase {
    std::string name;
    std::string storedInterval;              // JSON value, empty for none
    std::vector<double> expectedFetchTimes;  // seconds after creation, within the first 390 s
    double lastWake;                         // by 390 s
};

void PrintTo(const IntervalCase& row, std::ostream* out) { *out << row.name; }

class UsageStoreInterval : public UsageStoreTest,
                           public ::testing::WithParamInterface<IntervalCase> {};

// The first refresh starts at 0.01 s; the next once a whole interval has passed since the
// previous one began, to the instant; nothing shown moves with time in between, and the store
// sleeps at most its longest wait.
TEST_P(UsageStoreInterval, RefreshesOnceAWholeIntervalHasPassed) {
    const IntervalCase& row = GetParam();
    if (!row.storedInterval.empty()) {
        ASSERT_TRUE(settings.write(SettingsKeys::kRefreshIntervalMinutes,
                                   nlohmann::json::parse(row.storedInterval)));
    }
    auto store = makeStore();
    std::vector<double> started;  // read on the owning thread, when each refresh begins
    store->subscribe([&] {
        if (store->isRefreshing() &&
            (started.empty() || started.back() != store->lastRefresh() - kStart)) {
            started.push_back(store->lastRefresh() - kStart);
        }
    });
    clock.advance(0.01);
    settle();
    for (int step = 0; step < 13; ++step) {
        executor.advance(30);
        settle();
    }

    ASSERT_EQ(started.size(), row.expectedFetchTimes.size());
    for (std::size_t i = 0; i < started.size(); ++i) {
        EXPECT_NEAR(started[i], row.expectedFetchTimes[i], 1e-6) << "refresh " << i;
    }
    EXPECT_EQ(claude.fetches(), static_cast<int>(row.expectedFetchTimes.size()));
    EXPECT_NEAR(store->now() - kStart, row.lastWake, 1e-6) << "the store woke then last";
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, UsageStoreInterval,
    ::testing::Values(
        IntervalCase{
            "OneMinute", "1", {0.01, 60.01, 120.01, 180.01, 240.01, 300.01, 360.01}, 360.01},
        IntervalCase{"TwoMinutes", "2", {0.01, 120.01, 240.01, 360.01}, 360.01},
        IntervalCase{"AbsentMeansFive", "", {0.01, 300.01}, 300.01},
        IntervalCase{"ZeroMeansFive", "0", {0.01, 300.01}, 300.01},
        IntervalCase{"MinusThreeMeansFive", "-3", {0.01, 300.01}, 300.01},
        IntervalCase{"TextIsTheWrongType", "\"1\"", {0.01, 300.01}, 300.01},
        IntervalCase{"FractionIsTheWrongType", "1.5", {0.01, 300.01}, 300.01},
        IntervalCase{"HugeValueDoesNotOverflow", "9223372036854775807", {0.01}, 300.01}),
    [](const auto& info) { return info.param.name; });

// The keyring may ask to unlock only during the first refresh and those asked for from outside,
// never during the timer's: each fetch notes whether a prompt window was open while it ran.
TEST_F(UsageStoreTest, OnlyAskedRefreshesHoldAPromptWindowWhileTheyFetch) {
    ASSERT_TRUE(AppSettings::setRefreshIntervalMinutes(settings, 1));
    std::atomic<int> openWindows{0};
    std::mutex mutex;
    std::vector<bool> windowDuringFetch;
    auto fetch = [&] {
        std::lock_guard lock(mutex);
        windowDuringFetch.push_back(openWindows > 0);
        return usageWithRow("claude-session", 10);
    };
    auto store = std::make_unique<UsageStore>(UsageStore::Dependencies{
        .accounts = testing::firstAccounts,
        .fetch = testing::byService(fetch, codex.fetcher()),
        .checkUpdateIfDue = update.checker(),
        .settings = settings,
        .clock = clock,
        .executor = executor,
        .openPromptWindow =
            [&] {
                ++openWindows;
                return std::shared_ptr<void>(
                    &openWindows, [](void* count) { --*static_cast<std::atomic<int>*>(count); });
            },
    });
    clock.advance(0.01);
    settle();
    EXPECT_EQ(openWindows, 0) << "closed once the fetches are over";
    executor.advance(90);  // the timer's refresh
    settle();
    store->refresh();
    settle();
    EXPECT_EQ(openWindows, 0);
    EXPECT_EQ(windowDuringFetch, (std::vector<bool>{true, false, true}));
}

TEST_F(UsageStoreTest, ATickDuringARunningRefreshNeverStartsASecondOne) {
    ASSERT_TRUE(AppSettings::setRefreshIntervalMinutes(settings, 1));
    auto gate = std::make_shared<Gate>();
    claude.holdOn(gate);
    auto store = makeStore();
    clock.advance(0.01);
    executor.runPending();
    ASSERT_TRUE(store->isRefreshing());
    ASSERT_TRUE(claude.waitForFetches(1));

    // Long past a whole minute since the refresh began, the store wakes (at its longest wait)
    // and starts no second refresh while the first runs.
    executor.advance(UsageStore::kLongestWait + 1);
    executor.runPending();
    EXPECT_EQ(claude.fetches(), 1);
    EXPECT_TRUE(store->isRefreshing());
    EXPECT_NEAR(store->now() - kStart, UsageStore::kLongestWait + 0.01, 1e-6);

    gate->open();
    settle();
    EXPECT_FALSE(store->isRefreshing());
    EXPECT_EQ(claude.fetches(), 1) << "no refresh was queued meanwhile";

    executor.advance(0);  // the interval has long passed: the next one is due at once
    settle();
    EXPECT_EQ(claude.fetches(), 2);
}

TEST_F(UsageStoreTest, AHiddenServiceIsNotFetchedAndKeepsItsOldRecord) {
    claude.answer({usageWithRow("claude-session", 10), usageWithRow("claude-session", 55)});
    codex.answer({usageWithRow("codex-primary", 20), usageWithRow("codex-primary", 99)});
    auto store = makeStore();
    settle();
    ASSERT_EQ(codex.fetches(), 1);

    ASSERT_TRUE(AppSettings::setShown(settings, ServiceId::codex, false));
    store->refresh();
    settle();
    EXPECT_EQ(codex.fetches(), 1);
    EXPECT_EQ(claude.fetches(), 2);
    EXPECT_EQ(store->claude().rows.at(0).usedPercent, 55);
    EXPECT_EQ(store->codex().rows.at(0).usedPercent, 20) << "the hidden record is untouched";

    // Shown again, it shows the old record until the next refresh.
    ASSERT_TRUE(AppSettings::setShown(settings, ServiceId::codex, true));
    EXPECT_EQ(store->codex().rows.at(0).usedPercent, 20);
    EXPECT_EQ(store->menuBarText(), "C 45% \u00b7 X 80%");
    store->refresh();
    settle();
    EXPECT_EQ(store->codex().rows.at(0).usedPercent, 99);
}

TEST_F(UsageStoreTest, WithBothHiddenNothingIsFetchedButTheCycleStillRuns) {
    ASSERT_TRUE(AppSettings::setShown(settings, ServiceId::claude, false));
    ASSERT_TRUE(AppSettings::setShown(settings, ServiceId::codex, false));
    auto store = makeStore();
    settle();
    ASSERT_EQ(update.calls(), 1);

    std::vector<bool> refreshing;
    store->subscribe([&] { refreshing.push_back(store->isRefreshing()); });
    clock.advance(42);
    bool done = false;
    store->refresh([&] { done = true; });
    settle();

    EXPECT_EQ(claude.fetches(), 0);
    EXPECT_EQ(codex.fetches(), 0);
    EXPECT_EQ(refreshing, (std::vector<bool>{true, false}));  // on, then off with now moved
    EXPECT_EQ(store->now(), kStart + 42);
    EXPECT_EQ(update.calls(), 2);
    EXPECT_TRUE(done);
    EXPECT_EQ(store->menuBarText(), "");
}

// What the store holds after a series of answers, one refresh each, a minute apart.
struct KeptCase {
    const char* name;
    std::vector<ServiceUsage> answers;
    std::size_t rows;
    std::optional<std::string> error;
    std::optional<Instant> updatedAt;
    std::optional<std::string> planBadge;
    bool stale;
    std::string label;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class UsageStoreKept : public UsageStoreTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(UsageStoreKept, AFailedFetchKeepsTheLastGoodNumbersUnlessTheSessionIsGone) {
    const KeptCase& c = GetParam();
    codex.answer(c.answers);
    auto store = makeStore();
    settle();
    for (std::size_t i = 1; i < c.answers.size(); ++i) {
        clock.advance(60);
        store->refresh();
        settle();
    }
    const ServiceUsage& held = store->codex();
    EXPECT_EQ(held.rows.size(), c.rows);
    EXPECT_EQ(held.error, c.error);
    EXPECT_EQ(held.updatedAt, c.updatedAt);
    EXPECT_EQ(held.planBadge, c.planBadge);
    EXPECT_EQ(held.stale, c.stale);
    EXPECT_EQ(store->menuBarText(), c.label);
}

ServiceUsage badged(ServiceUsage usage) {
    usage.planBadge = "Plus";
    return usage;
}

ServiceUsage signedOut(const std::string& text) {
    ServiceUsage usage = errorUsage(text);
    usage.errorKind = ErrorKind::signedOut;
    return usage;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UsageStoreKept,
    ::testing::Values(
        KeptCase{"ABlipKeepsRowsBadgeAndTime",
                 {badged(usageWithRow("codex-primary", 10)), errorUsage("Sin conexión")},
                 1,
                 "Sin conexión",
                 kStart,
                 "Plus",
                 true,
                 "C \u2013 \u00b7 X 90%"},
        KeptCase{"TwoBlipsKeepTheTimeOfTheLastAnswer",
                 {usageWithRow("codex-primary", 10), errorUsage("Sin conexión"),
                  errorUsage("Tarda demasiado")},
                 1,
                 "Tarda demasiado",
                 kStart,
                 std::nullopt,
                 true,
                 "C \u2013 \u00b7 X 90%"},
        KeptCase{"AGoodAnswerReplacesTheKeptOne",
                 {usageWithRow("codex-primary", 10), errorUsage("Sin conexión"),
                  usageWithRow("codex-primary", 40)},
                 1,
                 std::nullopt,
                 kStart,
                 std::nullopt,
                 false,
                 "C \u2013 \u00b7 X 60%"},
        KeptCase{"ASignedOutErrorClearsTheRows",
                 {badged(usageWithRow("codex-primary", 10)), signedOut("Sin credenciales")},
                 0,
                 "Sin credenciales",
                 std::nullopt,
                 std::nullopt,
                 false,
                 "C \u2013 \u00b7 X \u2013"},
        KeptCase{"AnErrorBeforeAnyAnswerHasNothingToKeep",
                 {errorUsage("Sin conexión")},
                 0,
                 "Sin conexión",
                 std::nullopt,
                 std::nullopt,
                 false,
                 "C \u2013 \u00b7 X \u2013"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsageStoreTest, AnAnnouncementStaysUntilALaterCheckReplacesIt) {
    UpdateInfo first{"1.5", "https://example.org/1.5", "Notas"};
    UpdateInfo second{"1.6", "https://example.org/1.6", std::nullopt};
    update.answer({first, std::nullopt, second});
    auto store = makeStore();
    settle();
    EXPECT_EQ(store->updateAvailable(), first);

    int announcements = 0;
    store->subscribe([&] { ++announcements; });
    store->refresh();
    settle();
    EXPECT_EQ(store->updateAvailable(), first) << "nothing found keeps the announcement";

    store->refresh();
    settle();
    EXPECT_EQ(store->updateAvailable(), second);
    EXPECT_EQ(update.calls(), 3);
    EXPECT_GT(announcements, 0);
}

TEST_F(UsageStoreTest, TheMenuBarTextReadsTheSettingsAtEveryRead) {
    claude.answer({usageWithRow("claude-session", 37)});
    auto store = makeStore();
    settle();
    EXPECT_EQ(store->menuBarText(), "C 63% \u00b7 X \u2013");

    ASSERT_TRUE(AppSettings::setPercentMode(settings, PercentMode::used));
    EXPECT_EQ(store->menuBarText(), "C 37% \u00b7 X \u2013");
    ASSERT_TRUE(AppSettings::setMenuBarStyle(settings, MenuBarStyle::iconOnly));
    EXPECT_EQ(store->menuBarText(), "");
}

TEST_F(UsageStoreTest, AnUnsubscribedObserverIsNoLongerTold) {
    auto store = makeStore();
    int remover = 0;
    int removed = 0;
    int removedToken = 0;
    // The first observer removes the second while both are being told: the second is skipped.
    store->subscribe([&] {
        ++remover;
        store->unsubscribe(removedToken);
    });
    removedToken = store->subscribe([&] { ++removed; });
    settle();
    EXPECT_EQ(removed, 0);
    EXPECT_GT(remover, 0);
}

TEST_F(UsageStoreTest, JobsArrivingAfterTheStoreIsGoneDoNothing) {
    auto gate = std::make_shared<Gate>();
    claude.holdOn(gate);
    auto store = makeStore();
    executor.runPending();  // the first refresh is now waiting in its fetch
    store.reset();
    EXPECT_EQ(executor.timerCount(), 0) << "the store's timer stops with it";

    gate->open();
    settle();  // the fetch's result and the timer find no store
    executor.advance(30);
    EXPECT_EQ(claude.fetches(), 1);
    EXPECT_EQ(update.calls(), 0);
}

TEST_F(UsageStoreTest, EachStoreTicksOnItsOwnTimerUntilItIsGone) {
    auto first = makeStore();
    auto second = makeStore();
    settle();
    ASSERT_EQ(executor.timerCount(), 2);

    // Nothing shown moves with time: each wakes when its refresh is due.
    executor.advance(300);
    EXPECT_EQ(first->now(), kStart + 300) << "a later store does not take over the first's timer";
    EXPECT_EQ(second->now(), kStart + 300);
    settle();

    first.reset();
    EXPECT_EQ(executor.timerCount(), 1);
    executor.advance(300);
    EXPECT_EQ(second->now(), kStart + 600);
}

}  // namespace
}  // namespace tarvenix

namespace tarvenix {
namespace {

LimitRow resettingIn(const std::string& id, double seconds) {
    return LimitRow{.id = id, .title = id, .usedPercent = 30, .resetsAt = kStart + seconds};
}

// When the store next wakes after a refresh that ended at kStart: the first instant on the
// minute grid at which a shown text reads otherwise, else the refresh, else its longest wait.
struct WakeCase {
    const char* name;
    ServiceUsage answer;
    int intervalMinutes;
    bool agesShown;
    double wakesAfter;  // seconds after kStart
};

void PrintTo(const WakeCase& row, std::ostream* out) { *out << row.name; }

class UsageStoreWake : public UsageStoreTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(UsageStoreWake, WakesOnlyWhenAShownTextTurnsOrARefreshIsDue) {
    const WakeCase& row = GetParam();
    ASSERT_TRUE(AppSettings::setShown(settings, ServiceId::codex, false));
    ASSERT_TRUE(AppSettings::setRefreshIntervalMinutes(settings, row.intervalMinutes));
    claude.answer({row.answer});
    auto store = makeStore();
    settle();
    if (row.agesShown) {
        store->setAgesShown(true);
        settle();
    }
    ASSERT_EQ(executor.timerCount(), 1);
    ASSERT_TRUE(executor.nextDue());
    EXPECT_NEAR(*executor.nextDue() - kStart, row.wakesAfter, 1e-6);
}

ServiceUsage withRows(std::vector<LimitRow> rows, double updatedBefore = 0) {
    ServiceUsage usage;
    usage.rows = std::move(rows);
    usage.updatedAt = kStart - updatedBefore;
    return usage;
}

ServiceUsage keptThroughAnError(std::vector<LimitRow> rows, double updatedBefore) {
    ServiceUsage usage = withRows(std::move(rows), updatedBefore);
    usage.error = "Sin conexión";
    usage.stale = true;
    return usage;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UsageStoreWake,
    ::testing::Values(
        // "2h 5m" turns to "2h 4m" just past +30 s.
        WakeCase{"ACountdownTurnsAtItsMinute", withRows({resettingIn("a", 7530)}), 5, false, 30.01},
        // Two countdowns turn on the soonest's grid: "1h 0m" → "59m" past +20 s.
        WakeCase{"TheSoonestResetSetsTheGrid",
                 withRows({resettingIn("late", 20000 + 45), resettingIn("soon", 3620)}), 5, false,
                 20.01},
        // "3d 0h" turns only at +1800 s: the refresh comes first.
        WakeCase{"DaysTurnHourlySoTheRefreshComesFirst", withRows({resettingIn("w", 261000)}), 5,
                 false, 300},
        WakeCase{"NothingTurnsWithinTheLongestWait", withRows({resettingIn("w", 261000)}), 60,
                 false, UsageStore::kLongestWait},
        WakeCase{"NoResetNoCountdown", withRows({LimitRow{.id = "x", .title = "x"}}), 5, false,
                 300},
        // The panel's "Actualizado hace 20 s" turns to "hace 1 min" at +40 s.
        WakeCase{"AnAgeMovesWhileThePanelShowsIt",
                 withRows({LimitRow{.id = "x", .title = "x"}}, 20), 5, true, 40.01},
        WakeCase{"AnAgeIsNoTextWhileThePanelIsHidden",
                 withRows({LimitRow{.id = "x", .title = "x"}}, 20), 5, false, 300},
        // Kept through an error for 9 min 50 s, the numbers are too old at +10 s and the label
        // turns to a dash on the next tick of the grid.
        WakeCase{"KeptNumbersGrowTooOld", keptThroughAnError({resettingIn("w", 261000)}, 590), 5,
                 false, 60.01}),
    [](const auto& info) { return std::string(info.param.name); });

// Over a quarter of an hour, two countdowns on different seconds: one tick a minute, each on the
// soonest reset's grid, and each one changes what is shown.
TEST_F(UsageStoreTest, EveryTickTurnsAShownTextOnOneMinuteGrid) {
    ASSERT_TRUE(AppSettings::setShown(settings, ServiceId::codex, false));
    ASSERT_TRUE(AppSettings::setRefreshIntervalMinutes(settings, 60));
    claude.answer({withRows({resettingIn("soon", 7210), resettingIn("late", 10845)})});
    auto store = makeStore();
    settle();
    std::vector<double> ticks;
    std::vector<std::string> shown{store->menuBarText() + " " +
                                   FormatUtil::countdown(kStart + 7210, store->now()) + " " +
                                   FormatUtil::countdown(kStart + 10845, store->now())};
    store->subscribe([&] {
        ticks.push_back(store->now() - kStart);
        shown.push_back(store->menuBarText() + " " +
                        FormatUtil::countdown(kStart + 7210, store->now()) + " " +
                        FormatUtil::countdown(kStart + 10845, store->now()));
    });
    executor.advance(900);

    ASSERT_EQ(ticks.size(), 15U);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_NEAR(ticks[i], 10.01 + 60.0 * static_cast<double>(i), 1e-6) << "tick " << i;
        EXPECT_NE(shown[i + 1], shown[i]) << "tick " << i << " changed nothing";
    }
    EXPECT_EQ(claude.fetches(), 1);
}

}  // namespace
}  // namespace tarvenix

namespace tarvenix {
namespace {

// The accounts as the settings give them at each refresh: a record follows its account (by
// service and folder) through a rename and a move in the list, a removed account's goes, a new
// one starts loading, and only the shown services' accounts are fetched.
TEST(UsageStoreAccounts, EachRecordFollowsItsAccount) {
    testing::TempHome home;
    Settings settings(home.settingsPath());
    testing::FixedClock clock;
    ManualExecutor executor(clock);
    std::vector<Account> accounts = {{ServiceId::claude, "/h/.claude", ""},
                                     {ServiceId::claude, "/h/.claude-work", "Trabajo"},
                                     {ServiceId::codex, "/h/.codex", ""}};
    std::mutex mutex;
    std::vector<std::string> fetched;
    int round = 0;
    auto store = std::make_unique<UsageStore>(UsageStore::Dependencies{
        .accounts = [&] { return accounts; },
        .fetch =
            [&](const Account& account) {
                std::lock_guard lock(mutex);
                fetched.push_back(account.folder.string());
                ServiceUsage usage;
                usage.planBadge = account.folder.string() + " " + std::to_string(round);
                return usage;
            },
        .checkUpdateIfDue = [] { return std::optional<UpdateInfo>(); },
        .settings = settings,
        .clock = clock,
        .executor = executor});
    ASSERT_EQ(store->accounts().size(), 3u) << "the cards are there before the first answer";
    ASSERT_TRUE(executor.runUntilIdle());
    EXPECT_EQ(fetched.size(), 3u);
    EXPECT_EQ(store->accounts()[1].usage.planBadge, "/h/.claude-work 0");
    EXPECT_EQ(store->claude().planBadge, "/h/.claude 0");

    // Renamed, moved to the end, a new one before it, the first Codex account hidden.
    round = 1;
    fetched.clear();
    accounts = {{ServiceId::claude, "/h/.claude", ""},
                {ServiceId::codex, "/h/.codex", ""},
                {ServiceId::claude, "/h/.claude-new", "Nueva"},
                {ServiceId::claude, "/h/.claude-work/", "Empresa"}};
    ASSERT_TRUE(AppSettings::setShown(settings, ServiceId::codex, false));
    store->refresh();
    // While the fetches run, every account shows what it had.
    EXPECT_EQ(store->accounts()[3].account.name, "Empresa");
    EXPECT_EQ(store->accounts()[3].usage.planBadge, "/h/.claude-work 0");
    EXPECT_EQ(store->accounts()[2].usage.planBadge, std::nullopt);
    ASSERT_TRUE(executor.runUntilIdle());
    std::sort(fetched.begin(), fetched.end());
    EXPECT_EQ(fetched,
              (std::vector<std::string>{"/h/.claude", "/h/.claude-new", "/h/.claude-work/"}));
    EXPECT_EQ(store->accounts()[1].usage.planBadge, "/h/.codex 0") << "hidden, kept as it was";
    EXPECT_EQ(store->accounts()[2].usage.planBadge, "/h/.claude-new 1");
    EXPECT_EQ(store->accounts()[3].usage.planBadge, "/h/.claude-work/ 1");
}

}  // namespace
}  // namespace tarvenix
