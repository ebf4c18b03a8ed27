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
    bool expectClaude = false;
    bool expectCodex = false;
    std::optional<ServiceUsage> claude;
    std::optional<ServiceUsage> codex;
    std::function<void()> done;
    std::shared_ptr<void> promptWindow;

    bool complete() const {
        return (!expectClaude || claude.has_value()) && (!expectCodex || codex.has_value());
    }
};

UsageStore::UsageStore(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      now_(deps_.clock.now()),
      lastRefresh_(-std::numeric_limits<double>::infinity()),
      plannedTick_(now_ + kLongestWait) {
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
    for (const ServiceUsage* usage : {&claude_, &codex_}) {
        for (const LimitRow& row : usage->rows)
            if (row.resetsAt && *row.resetsAt > t && (!phase || *row.resetsAt < *phase))
                phase = row.resetsAt;
        if (usage->updatedAt && (!newest || *usage->updatedAt > *newest)) newest = usage->updatedAt;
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
    std::vector<TrayStatus::Service> shown;
    if (AppSettings::showClaude(deps_.settings)) shown.push_back({"", claude_});
    if (AppSettings::showCodex(deps_.settings)) shown.push_back({"", codex_});
    std::string texts = MenuBarText::text(claude_, codex_, deps_.settings, at);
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
    // Told before the end, even when nothing is to be fetched and the end follows at once.
    announce();

    auto cycle = std::make_shared<Cycle>();
    cycle->expectClaude = AppSettings::showClaude(deps_.settings);
    cycle->expectCodex = AppSettings::showCodex(deps_.settings);
    cycle->done = std::move(done);
    if (asked && deps_.openPromptWindow) cycle->promptWindow = deps_.openPromptWindow();
    if (!cycle->expectClaude && !cycle->expectCodex) {
        finishFetches(*cycle);
        return;
    }
    if (cycle->expectClaude) fetchInBackground(deps_.fetchClaude, true, cycle);
    if (cycle->expectCodex) fetchInBackground(deps_.fetchCodex, false, cycle);
    schedule();
}

void UsageStore::fetchInBackground(const std::function<ServiceUsage()>& fetch, bool forClaude,
                                   std::shared_ptr<Cycle> cycle) {
    // The background job touches nothing of the store: it runs the fetch and posts the result.
    deps_.executor.runInBackground([this, fetch, forClaude, cycle = std::move(cycle),
                                    &executor = deps_.executor,
                                    alive = std::weak_ptr<int>(alive_)] {
        ServiceUsage result = fetch();
        executor.post([this, forClaude, cycle, alive, result = std::move(result)]() mutable {
            if (alive.expired()) return;
            (forClaude ? cycle->claude : cycle->codex) = std::move(result);
            if (cycle->complete()) finishFetches(*cycle);
        });
    });
}

void UsageStore::finishFetches(Cycle& cycle) {
    // Each record replaces the old one, which lends it its numbers when the fetch failed on a
    // blip; observers hear of the records, the time and the end of the refresh as one change.
    if (cycle.claude) claude_ = KeptValues::through(claude_, std::move(*cycle.claude));
    if (cycle.codex) codex_ = KeptValues::through(codex_, std::move(*cycle.codex));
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
    return MenuBarText::text(claude_, codex_, deps_.settings, now_);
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
