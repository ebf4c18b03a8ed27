#include "store/usage_store.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "model/format_util.h"
#include "platform/clock.h"
#include "platform/executor.h"
#include "platform/settings.h"
#include "settings/app_settings.h"
#include "store/kept_values.h"
#include "store/menu_bar_text.h"
#include "store/tick_schedule.h"
#include "store/tray_status.h"

namespace tarvenix {

// The results of one refresh's fetches, gathered on the owning thread.
struct UsageStore::Cycle {
    std::vector<Account> accounts;  // the shown ones, fetched
    std::vector<std::optional<ServiceUsage>> results;
    std::size_t awaited = 0;
    std::function<void()> done;
    std::shared_ptr<void> promptWindow;
};

UsageStore::UsageStore(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      now_(deps_.clock.now()),
      lastRefresh_(-std::numeric_limits<double>::infinity()),
      plannedTick_(now_ + kLongestWait) {
    // The cards are there, loading, before the first answer.
    adopt(deps_.accounts());
    // Only a fallback: the first refresh, posted, sets the real schedule.
    timer_ = deps_.executor.startTimer(kLongestWait, [this] { tick(); });
    deps_.executor.post([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired()) refresh();
    });
}

UsageStore::~UsageStore() = default;

void UsageStore::tick() {
    const Instant t = deps_.clock.now();
    if (now_ != t) changed_ = true;
    now_ = t;
    // A refresh that starts now is part of the same change.
    if (!isRefreshing_ && t >= refreshDue()) startRefresh({}, false);
    announce();
    // Looking on from the instant it was set for: a timer that fired a moment early, or a clock
    // that stands still, does not wake the store again for the same instant.
    schedule(std::max(t, plannedTick_));
}

Instant UsageStore::refreshDue() const {
    return lastRefresh_ +
           static_cast<double>(AppSettings::refreshIntervalMinutes(deps_.settings)) * 60.0;
}

void UsageStore::setAgesShown(bool shown) {
    agesShown_ = shown;
    if (!shown) {
        schedule();
        return;
    }
    // On a later turn: the view that asks is being shown, and hears of the change then.
    deps_.executor.post([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired()) return;
        plannedTick_ = deps_.clock.now();
        tick();
    });
}

void UsageStore::reschedule() { schedule(); }

void UsageStore::schedule() { schedule(deps_.clock.now()); }

void UsageStore::schedule(Instant after) {
    const Instant t = after;
    Instant next = t + kLongestWait;
    if (!isRefreshing_) next = std::min(next, std::max(t, refreshDue()));
    // The grid's phase: the soonest reset still ahead, else the newest record's time.
    std::optional<Instant> phase;
    std::optional<Instant> newest;
    for (const AccountUsage& entry : accounts_) {
        for (const LimitRow& row : entry.usage.rows)
            if (row.resetsAt && *row.resetsAt > t && (!phase || *row.resetsAt < *phase))
                phase = row.resetsAt;
        if (entry.usage.updatedAt && (!newest || *entry.usage.updatedAt > *newest))
            newest = entry.usage.updatedAt;
    }
    if (!phase) phase = newest.value_or(t);
    if (auto change = TickSchedule::nextChange([this](Instant at) { return shownTexts(at); },
                                               shownTexts(now_), *phase, t, next - t))
        next = *change;
    plannedTick_ = next;
    // The store owns the handle, so the timer never runs after the store is gone.
    timer_ = deps_.executor.startTimer(next - deps_.clock.now(), [this] { tick(); });
}

std::string UsageStore::shownTexts(Instant at) const {
    const std::vector<TrayStatus::Service> shown =
        TrayStatus::shownAccounts(accounts_, deps_.settings);
    std::string texts = MenuBarText::text(accounts_, deps_.settings, at);
    texts += TrayStatus::needsAttention(shown, deps_.settings, at) ? "!\n" : "\n";
    for (const std::string& line :
         TrayStatus::tooltipLines(shown, AppSettings::percentMode(deps_.settings), at))
        texts += line + '\n';
    if (agesShown_) {
        for (const TrayStatus::Service& service : shown)
            if (service.usage.updatedAt) texts += FormatUtil::ago(*service.usage.updatedAt, at);
    }
    return texts;
}

void UsageStore::refresh(std::function<void()> done) { startRefresh(std::move(done), true); }

void UsageStore::startRefresh(std::function<void()> done, bool asked) {
    if (isRefreshing_) {
        if (done) done();
        return;
    }
    isRefreshing_ = true;
    lastRefresh_ = deps_.clock.now();
    changed_ = true;
    adopt(deps_.accounts());
    // Told before the end, even when nothing is to be fetched and the end follows at once.
    announce();

    auto cycle = std::make_shared<Cycle>();
    for (const AccountUsage& known : accounts_) {
        if (AppSettings::isShown(deps_.settings, known.account.service))
            cycle->accounts.push_back(known.account);
    }
    cycle->results.resize(cycle->accounts.size());
    cycle->awaited = cycle->accounts.size();
    cycle->done = std::move(done);
    if (asked && deps_.openPromptWindow) cycle->promptWindow = deps_.openPromptWindow();
    if (cycle->accounts.empty()) {
        finishFetches(*cycle);
        return;
    }
    for (std::size_t i = 0; i < cycle->accounts.size(); ++i) fetchInBackground(i, cycle);
    schedule();
}

void UsageStore::adopt(const std::vector<Account>& accounts) {
    std::vector<AccountUsage> adopted;
    adopted.reserve(accounts.size());
    for (const Account& account : accounts) {
        auto known = std::find_if(accounts_.begin(), accounts_.end(), [&](const auto& entry) {
            return isSameAccount(entry.account, account);
        });
        adopted.push_back(
            {account, known == accounts_.end() ? ServiceUsage{} : std::move(known->usage)});
    }
    accounts_ = std::move(adopted);
}

const ServiceUsage& UsageStore::first(ServiceId service) const {
    static const ServiceUsage kNone;
    for (const AccountUsage& entry : accounts_)
        if (entry.account.service == service) return entry.usage;
    return kNone;
}

void UsageStore::fetchInBackground(std::size_t index, std::shared_ptr<Cycle> cycle) {
    // The background job touches nothing of the store: it runs the fetch and posts the result.
    deps_.executor.runInBackground([this, index, fetch = deps_.fetch, cycle = std::move(cycle),
                                    &executor = deps_.executor,
                                    alive = std::weak_ptr<int>(alive_)] {
        ServiceUsage result = fetch(cycle->accounts[index]);
        executor.post([this, index, cycle, alive, result = std::move(result)]() mutable {
            if (alive.expired()) return;
            cycle->results[index] = std::move(result);
            if (--cycle->awaited == 0) finishFetches(*cycle);
        });
    });
}

void UsageStore::finishFetches(Cycle& cycle) {
    // Each record replaces the old one, which lends it its numbers when the fetch failed on a
    // blip; observers hear of the records, the time and the end of the refresh as one change.
    for (std::size_t i = 0; i < cycle.accounts.size(); ++i) {
        for (AccountUsage& entry : accounts_) {
            if (cycle.results[i] && isSameAccount(entry.account, cycle.accounts[i]))
                entry.usage = KeptValues::through(entry.usage, std::move(*cycle.results[i]));
        }
    }
    cycle.promptWindow.reset();
    now_ = deps_.clock.now();
    isRefreshing_ = false;
    changed_ = true;
    announce();
    schedule();
    checkForUpdate(std::move(cycle.done));
}

void UsageStore::checkForUpdate(std::function<void()> done) {
    deps_.executor.runInBackground([this, check = deps_.checkUpdateIfDue, done = std::move(done),
                                    &executor = deps_.executor,
                                    alive = std::weak_ptr<int>(alive_)] {
        std::optional<UpdateInfo> info = check();
        executor.post([this, alive, info = std::move(info), done]() {
            if (alive.expired()) return;
            // Nothing found never clears an earlier announcement.
            if (info && info != updateAvailable_) {
                updateAvailable_ = *info;
                changed_ = true;
                announce();
            }
            if (done) done();
        });
    });
}

std::string UsageStore::menuBarText() const {
    return MenuBarText::text(accounts_, deps_.settings, now_);
}

int UsageStore::subscribe(Observer observer) {
    int token = nextToken_++;
    observers_.emplace_back(token, std::move(observer));
    return token;
}

void UsageStore::unsubscribe(int token) {
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void UsageStore::announce() {
    if (!std::exchange(changed_, false)) return;
    // A copy, so an observer may subscribe or unsubscribe while being told; one removed meanwhile
    // is not called.
    auto observers = observers_;
    for (const auto& [token, observer] : observers) {
        bool stillSubscribed =
            std::any_of(observers_.begin(), observers_.end(),
                        [token = token](const auto& entry) { return entry.first == token; });
        if (stillSubscribed) observer();
    }
}

}  // namespace tarvenix
