#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/account_usage.h"
#include "model/instant.h"
#include "model/service_usage.h"
#include "update/update_info.h"

namespace tarvenix {

class Clock;
class Executor;
class TimerHandle;
class Settings;

// The one observable object between the providers and the views. Its state is touched only on
// the thread that owns its executor; fetches run in the background and post their results back.
class UsageStore {
  public:
    // The longest the store sleeps: a timer does not count the time the machine was suspended,
    // and after a resume the texts and the refresh catch up within this.
    static constexpr double kLongestWait = 300;

    struct Dependencies {
        // Every account, read at the start and at each refresh: service by service, each
        // service's first account and then its others.
        std::function<std::vector<Account>()> accounts;
        // One account's fetch: blocking, run in the background, every account's at once.
        std::function<ServiceUsage(const Account&)> fetch;
        std::function<std::optional<UpdateInfo>()> checkUpdateIfDue;
        Settings& settings;
        const Clock& clock;
        Executor& executor;
        // Opened for the first refresh and for each one asked for from outside, never for the
        // timer's, and held until its fetches are over: the keyring may ask to unlock only then.
        std::function<std::shared_ptr<void>()> openPromptWindow = {};
    };
    using Observer = std::function<void()>;

    // Starts the first refresh. The store then wakes only when a refresh is due or a text it
    // shows would read otherwise (see tick_schedule.h), and at least every kLongestWait.
    explicit UsageStore(Dependencies dependencies);
    // Stops the timer; jobs that arrive later do nothing.
    ~UsageStore();
    UsageStore(const UsageStore&) = delete;
    UsageStore& operator=(const UsageStore&) = delete;

    // Every account's record in the order `accounts` gave them; an account of a hidden service
    // keeps the record it had.
    const std::vector<AccountUsage>& accounts() const { return accounts_; }
    // The record of the service's first account (an empty one before there is any).
    const ServiceUsage& first(ServiceId service) const;
    const ServiceUsage& claude() const { return first(ServiceId::claude); }
    const ServiceUsage& codex() const { return first(ServiceId::codex); }
    bool isRefreshing() const { return isRefreshing_; }
    const std::optional<UpdateInfo>& updateAvailable() const { return updateAvailable_; }
    Instant now() const { return now_; }
    Instant lastRefresh() const { return lastRefresh_; }

    // One refresh cycle, as the user asks for one; `done` runs on the owning thread when the
    // cycle, update check included, is over (at once when the call is dropped because a refresh
    // is running).
    void refresh(std::function<void()> done = {});

    // The short text beside the tray icon, its kept values judged by `now()`; computed afresh
    // on every read.
    std::string menuBarText() const;

    // Whether a view shows each record's age ("Actualizado hace 3 min"), which then wakes the
    // store too. Shown, the store catches up with the clock at once.
    void setAgesShown(bool shown);
    // Works out when to wake again, after a setting the texts or the refresh depend on changed.
    void reschedule();

    // Told once per change of state, on the owning thread, after all of its assignments: the
    // start of a refresh, its end (both records, `now` and `isRefreshing` together), a tick that
    // moves `now`, a new update announcement. Nothing is told when nothing changed.
    int subscribe(Observer observer);
    void unsubscribe(int token);

  private:
    struct Cycle;

    void tick();
    // The timer for the next tick: a refresh due, a shown text that changes, or kLongestWait.
    void schedule();
    void schedule(Instant after);
    Instant refreshDue() const;
    // Everything shown that moves with time, as it reads at `at`.
    std::string shownTexts(Instant at) const;
    void startRefresh(std::function<void()> done, bool asked);
    // Tells the observers when anything changed since they were last told.
    void announce();
    // Takes the accounts as they are now, each keeping its record; a new one starts empty.
    void adopt(const std::vector<Account>& accounts);
    void fetchInBackground(std::size_t index, std::shared_ptr<Cycle> cycle);
    void finishFetches(Cycle& cycle);
    void checkForUpdate(std::function<void()> done);

    Dependencies deps_;
    std::vector<AccountUsage> accounts_;
    bool isRefreshing_ = false;
    std::optional<UpdateInfo> updateAvailable_;
    Instant now_;
    Instant lastRefresh_;
    bool changed_ = false;
    bool agesShown_ = false;
    Instant plannedTick_;  // when the timer was set to fire
    std::vector<std::pair<int, Observer>> observers_;
    int nextToken_ = 1;
    // Jobs posted back hold a weak copy, so one that arrives after the store is gone is dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<TimerHandle> timer_;
};

}  // namespace tarvenix
