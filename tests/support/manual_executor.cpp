#include "support/manual_executor.h"

#include <algorithm>
#include <utility>

namespace tarvenix::testing {

ManualExecutor::ManualExecutor(FixedClock& clock) : clock_(clock) {}

ManualExecutor::~ManualExecutor() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
}

void ManualExecutor::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    changed_.notify_all();
}

namespace {

class ManualTimerHandle final : public TimerHandle {
  public:
    explicit ManualTimerHandle(std::shared_ptr<bool> stopped) : stopped_(std::move(stopped)) {}
    ~ManualTimerHandle() override { *stopped_ = true; }
    ManualTimerHandle(const ManualTimerHandle&) = delete;
    ManualTimerHandle& operator=(const ManualTimerHandle&) = delete;

  private:
    std::shared_ptr<bool> stopped_;
};

}  // namespace

std::unique_ptr<TimerHandle> ManualExecutor::startTimer(double seconds, std::function<void()> job) {
    auto stopped = std::make_shared<bool>(false);
    timers_.push_back(Timer{clock_.now() + std::max(seconds, 0.0), std::move(job), stopped});
    return std::make_unique<ManualTimerHandle>(std::move(stopped));
}

void ManualExecutor::runInBackground(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    ++running_;
    threads_.emplace_back([this, job = std::move(job)] {
        job();
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        changed_.notify_all();
    });
}

int ManualExecutor::runPending() {
    std::deque<std::function<void()>> jobs;
    {
        std::lock_guard lock(mutex_);
        jobs.swap(queue_);
    }
    for (auto& job : jobs) job();
    return static_cast<int>(jobs.size());
}

bool ManualExecutor::runUntilIdle(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        runPending();
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline,
                                 [this] { return running_ == 0 || !queue_.empty(); })) {
            return false;
        }
        if (running_ == 0 && queue_.empty()) return true;
    }
}

void ManualExecutor::advance(double seconds) {
    double target = clock_.now() + seconds;
    while (true) {
        std::erase_if(timers_, [](const Timer& timer) { return *timer.stopped; });
        Timer* next = nullptr;
        for (Timer& timer : timers_) {
            if (timer.due <= target && (!next || timer.due < next->due)) next = &timer;
        }
        if (!next) break;
        // One already due when the test moved the clock itself fires at the clock's time.
        clock_.set(std::max(clock_.now(), next->due));
        // Taken out first: the job may start another timer, which moves the vector.
        std::function<void()> job = std::move(next->job);
        *next->stopped = true;
        job();
    }
    clock_.set(target);
}

std::optional<double> ManualExecutor::nextDue() const {
    std::optional<double> earliest;
    for (const Timer& timer : timers_) {
        if (!*timer.stopped && (!earliest || timer.due < *earliest)) earliest = timer.due;
    }
    return earliest;
}

int ManualExecutor::timerCount() const {
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(),
                                          [](const Timer& timer) { return !*timer.stopped; }));
}

}  // namespace tarvenix::testing
