#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "model/machine_exchange.h"

class QLockFile;
class QSocketNotifier;

namespace tarvenix::ui {

// One running program per user. The first start holds a lock file and listens on a local socket
// that only its user may open; a later start finds the lock taken, asks the first one over the
// socket to open its panel, and ends. A command-line run may ask the first one, over the same
// socket, for an output made of its current records instead.
//
// Whoever connects is bounded: a request line longer than kMaxRequestBytes, a connection still
// open after kConnectionLimitMs, one past kMaxConnections, or one from another user is closed;
// and running out of descriptors pauses the listening instead of ending it.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    static constexpr qint64 kMaxRequestBytes = 4096;
    static constexpr int kConnectionLimitMs = 5000;
    static constexpr int kMaxConnections = 32;
    static constexpr int kAcceptPauseMs = 250;

    // `folder` holds the lock and the socket; the user's runtime folder in the program. An empty
    // folder leaves the program on its own: it claims nothing and listens to nobody. A folder
    // `madeForThisRun` is removed with the lock.
    explicit SingleInstance(QString folder, QObject* parent = nullptr, bool madeForThisRun = false);
    ~SingleInstance() override;

    // True when this process is the first one; it then answers later starts.
    bool claim();
    // Gives up being the first one: the socket and the lock go at once, so a start made while
    // this process is still ending becomes the running one.
    void release();
    // Asks the first one to open its panel; false when it could not be reached in time.
    bool askRunningToOpenPanel();

    // The whole answer to a line asking for an output for status bars and scripts.
    std::function<std::string(MachineKind)> answerQuestion;

  Q_SIGNALS:
    // A later start asked for the panel.
    void openPanelRequested();

  private:
    QString lockPath() const;
    QString socketPath() const;
    bool listen();
    void acceptWaiting();
    void serve(int fd);

    QString folder_;
    bool madeForThisRun_;
    std::unique_ptr<QLockFile> lock_;
    int listener_ = -1;
    QSocketNotifier* waiting_ = nullptr;
    int connections_ = 0;
};

}  // namespace tarvenix::ui
