#include "ui/qt_executor.h"

#include <algorithm>
#include <cmath>

#include <QMetaObject>
#include <QPointer>
#include <QTimerEvent>

namespace tarvenix::ui {

QtExecutor::QtExecutor(QObject* parent) : QObject(parent) {
    workers_.setMaxThreadCount(kWorkers);
    workers_.setExpiryTimeout(kWorkerExpiryMs);
}

QtExecutor::~QtExecutor() { workers_.waitForDone(); }

void QtExecutor::post(std::function<void()> job) {
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
}

namespace {

// Stops its timer when destroyed before it fired; it may outlive the executor.
class QtTimerHandle final : public TimerHandle {
  public:
    QtTimerHandle(QtExecutor& executor, int id, quint64 serial)
        : executor_(&executor), id_(id), serial_(serial) {}
    ~QtTimerHandle() override {
        if (executor_) executor_->stopTimer(id_, serial_);
    }
    QtTimerHandle(const QtTimerHandle&) = delete;
    QtTimerHandle& operator=(const QtTimerHandle&) = delete;

  private:
    QPointer<QtExecutor> executor_;
    int id_;
    quint64 serial_;
};

// Qt counts a timer's milliseconds in an int: about 24 days.
constexpr double kLongestMs = 2'000'000'000;

}  // namespace

std::unique_ptr<TimerHandle> QtExecutor::startTimer(double seconds, std::function<void()> job) {
    // The store asks for the moment a text turns: a coarse timer may fire a little before it,
    // and then once more for nothing. Rounded up, it is never early.
    const double ms = seconds > 0 ? std::ceil(std::min(seconds * 1000, kLongestMs)) : 0;
    const int id = QObject::startTimer(static_cast<int>(ms), Qt::PreciseTimer);
    const quint64 serial = nextSerial_++;
    timers_[id] = Pending{serial, std::move(job)};
    return std::make_unique<QtTimerHandle>(*this, id, serial);
}

void QtExecutor::stopTimer(int id, quint64 serial) {
    auto found = timers_.find(id);
    if (found == timers_.end() || found->second.serial != serial) return;
    timers_.erase(found);
    killTimer(id);
}

void QtExecutor::timerEvent(QTimerEvent* event) {
    auto found = timers_.find(event->timerId());
    if (found == timers_.end()) return;
    // Taken out first: the job may start or stop timers, its own handle among them.
    std::function<void()> job = std::move(found->second.job);
    timers_.erase(found);
    killTimer(event->timerId());
    job();
}

void QtExecutor::runInBackground(std::function<void()> job) { workers_.start(std::move(job)); }

}  // namespace tarvenix::ui
