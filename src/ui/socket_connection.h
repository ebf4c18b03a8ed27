#pragma once

#include <cstddef>
#include <string>

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace tarvenix::ui {

// One accepted connection of the single-instance socket, on the event loop: it hands on each
// request line as it comes and writes one answer without ever blocking. It ends, and deletes
// itself, when the other side closes, when its answer is out, when a line grows past
// `maxLineBytes`, or `limitMs` after it began, whichever comes first.
class SocketConnection : public QObject {
    Q_OBJECT

  public:
    // Takes `fd`, a connected socket in non-blocking mode.
    SocketConnection(int fd, qsizetype maxLineBytes, int limitMs, QObject* parent);
    ~SocketConnection() override;
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // Reads no further line, sends `bytes` and ends.
    void answerAndEnd(std::string bytes);

  Q_SIGNALS:
    // One request line, its line feed included.
    void lineReceived(const QByteArray& line);

  private:
    void readAvailable();
    void writePending();
    void end();

    int fd_;
    qsizetype maxLineBytes_;
    QSocketNotifier* reading_;
    QSocketNotifier* writing_ = nullptr;
    QByteArray received_;
    std::string answer_;
    std::size_t sent_ = 0;
    bool answering_ = false;
    bool ended_ = false;
};

}  // namespace tarvenix::ui
