#pragma once

#include <QObject>

#include "platform/executor.h"

namespace tarvenix::ui {

// Runs the store's jobs on the Qt event loop of the thread that created it.
class QtExecutor final : public QObject, public Executor {
public:
    explicit QtExecutor(QObject* parent = nullptr);
    void post(std::function<void()> job) override;
    void startRepeatingTimer(double seconds, std::function<void()> job) override;
    void runInBackground(std::function<void()> job) override;
};

}  // namespace tarvenix::ui
