#pragma once

#include <functional>
#include <map>

#include <QObject>
#include <QThreadPool>

#include "platform/executor.h"

namespace tarvenix::ui {

// Runs the store's jobs on the Qt event loop of the thread that created it, and blocking work on
// worker threads of its own.
class QtExecutor final : public QObject, public Executor {
    Q_OBJECT

  public:
    // Both fetches, the automatic update check and one asked for by hand, all at once however
    // few processors there are: the jobs mostly wait on the network, not on a processor.
    static constexpr int kWorkers = 4;
    // A worker left with nothing to do ends after this long, so an idle program keeps none.
    static constexpr int kWorkerExpiryMs = 5'000;

    explicit QtExecutor(QObject* parent = nullptr);
    // Waits for the workers to end: a worker thread that ends while the process exits runs
    // libcrypto's thread cleanup after libcrypto itself was torn down, and crashes.
    ~QtExecutor() override;
    void post(std::function<void()> job) override;
    std::unique_ptr<TimerHandle> startTimer(double seconds, std::function<void()> job) override;
    void runInBackground(std::function<void()> job) override;

    // Stops the timer `serial` names, if its job has not run yet.
    void stopTimer(int id, quint64 serial);

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    QThreadPool workers_;
    struct Pending {
        quint64 serial;  // Qt reuses the ids of ended timers; a handle names its own by this
        std::function<void()> job;
    };
    std::map<int, Pending> timers_;  // by Qt's timer id, until each fires
    quint64 nextSerial_ = 1;
};

}  // namespace tarvenix::ui
