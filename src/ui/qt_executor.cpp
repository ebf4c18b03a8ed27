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

void QtExecutor::startRepeatingTimer(double seconds, std::function<void()> job) {
    auto* timer = new QTimer(this);
    timer->setInterval(static_cast<int>(seconds * 1000));
    connect(timer, &QTimer::timeout, this, std::move(job));
    timer->start();
}

void QtExecutor::runInBackground(std::function<void()> job) { workers_.start(std::move(job)); }

}  // namespace tarvenix::ui
