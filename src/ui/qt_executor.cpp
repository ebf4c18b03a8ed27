#include "ui/qt_executor.h"

#include <QMetaObject>
#include <QTimer>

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

// Owns its QTimer alone, so the handle and the executor may end in either order; the job is
// connected through the executor, so it stops with the executor too.
class QtRepeatingTimer final : public RepeatingTimer {
  public:
    QTimer timer;
};

}  // namespace

std::unique_ptr<RepeatingTimer> QtExecutor::startRepeatingTimer(double seconds,
                                                                std::function<void()> job) {
    auto handle = std::make_unique<QtRepeatingTimer>();
    handle->timer.setInterval(static_cast<int>(seconds * 1000));
    connect(&handle->timer, &QTimer::timeout, this, std::move(job));
    handle->timer.start();
    return handle;
}

void QtExecutor::runInBackground(std::function<void()> job) { workers_.start(std::move(job)); }

}  // namespace tarvenix::ui
