#include "ui/socket_connection.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

namespace tarvenix::ui {

SocketConnection::SocketConnection(int fd, qsizetype maxLineBytes, int limitMs, QObject* parent)
    : QObject(parent),
      fd_(fd),
      maxLineBytes_(maxLineBytes),
      reading_(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
    connect(reading_, &QSocketNotifier::activated, this, &SocketConnection::readAvailable);
    // Idle, slow to ask or slow to take its answer: the connection ends all the same.
    QTimer::singleShot(limitMs, this, &SocketConnection::end);
}

SocketConnection::~SocketConnection() { ::close(fd_); }

void SocketConnection::readAvailable() {
    char chunk[4096];
    while (!ended_ && !answering_) {
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) return end();
        received_.append(chunk, got);
        for (qsizetype feed = received_.indexOf('\n'); feed >= 0 && !ended_ && !answering_;
             feed = received_.indexOf('\n')) {
            const QByteArray line = received_.left(feed + 1);
            received_.remove(0, feed + 1);
            Q_EMIT lineReceived(line);
        }
        // Requests are one short line: more than that is never read in.
        if (received_.size() >= maxLineBytes_) return end();
    }
}

void SocketConnection::answerAndEnd(std::string bytes) {
    if (ended_ || answering_) return;
    answering_ = true;
    reading_->setEnabled(false);
    answer_ = std::move(bytes);
    writePending();
}

void SocketConnection::writePending() {
    while (!ended_ && sent_ < answer_.size()) {
        const ssize_t put =
            ::send(fd_, answer_.data() + sent_, answer_.size() - sent_, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The rest goes when the other side has taken some.
            if (!writing_) {
                writing_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
                connect(writing_, &QSocketNotifier::activated, this,
                        &SocketConnection::writePending);
            }
            return;
        }
        if (put <= 0) return end();
        sent_ += static_cast<std::size_t>(put);
    }
    // The asking side reads up to the end of the stream.
    end();
}

void SocketConnection::end() {
    if (ended_) return;
    ended_ = true;
    reading_->setEnabled(false);
    if (writing_) writing_->setEnabled(false);
    deleteLater();
}

}  // namespace tarvenix::ui
