#include "ui/single_instance.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "ui/socket_connection.h"

namespace tarvenix::ui {

namespace {

constexpr char kOpenPanel[] = "open-panel\n";
constexpr int kWaitMs = 2000;
// The first one may hold the lock and not be listening yet: a few short tries.
constexpr int kConnectTries = 10;
constexpr int kConnectPauseMs = 200;

// The socket is owner-only, but a folder such as $XDG_RUNTIME_DIR is not ours to vouch for: only
// a process of our own user is answered, or believed.
bool peerIsOurUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent, bool madeForThisRun)
    : QObject(parent), folder_(std::move(folder)), madeForThisRun_(madeForThisRun) {}

SingleInstance::~SingleInstance() { release(); }

QString SingleInstance::lockPath() const {
    return QDir(folder_).filePath(QStringLiteral("tarvenix.lock"));
}
QString SingleInstance::socketPath() const {
    return QDir(folder_).filePath(QStringLiteral("tarvenix.socket"));
}

bool SingleInstance::claim() {
    if (lock_ || folder_.isEmpty()) return true;
    // Only this user may look into a folder made here.
    ::mkdir(QFile::encodeName(folder_).constData(), 0700);
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Only a lock whose process is gone is stale, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    lock_ = std::move(lock);
    listen();
    return true;
}

bool SingleInstance::listen() {
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Holding the lock, any socket left here belongs to a run that has ended.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    listener_ = fd;
    waiting_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(waiting_, &QSocketNotifier::activated, this, &SingleInstance::acceptWaiting);
    return true;
}

void SingleInstance::acceptWaiting() {
    while (listener_ >= 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors (or memory): the caller stays queued while the listening
            // pauses, and is taken once some have been given back.
            waiting_->setEnabled(false);
            QTimer::singleShot(kAcceptPauseMs, this, [this] {
                if (!waiting_) return;
                waiting_->setEnabled(true);
                acceptWaiting();
            });
            return;
        }
        if (connections_ >= kMaxConnections || !peerIsOurUser(fd)) {
            ::close(fd);
            continue;
        }
        serve(fd);
    }
}

void SingleInstance::serve(int fd) {
    ++connections_;
    auto* connection = new SocketConnection(fd, kMaxRequestBytes, kConnectionLimitMs, this);
    connect(connection, &QObject::destroyed, this, [this] { --connections_; });
    connect(
        connection, &SocketConnection::lineReceived, this,
        [this, connection](const QByteArray& line) {
            if (line == kOpenPanel) {
                Q_EMIT openPanelRequested();
            } else if (const auto kind = MachineExchange::kindOf(line.toStdString())) {
                connection->answerAndEnd(answerQuestion ? answerQuestion(*kind) : std::string());
            }
        });
}

void SingleInstance::release() {
    if (!lock_) return;
    // The socket goes before the lock, so a new first one finds neither.
    delete waiting_;
    waiting_ = nullptr;
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    lock_.reset();
    if (madeForThisRun_) QDir().rmdir(folder_);
}

bool SingleInstance::askRunningToOpenPanel() {
    if (folder_.isEmpty()) return false;
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    for (int attempt = 0; attempt < kConnectTries; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // The request is a few bytes: the socket's buffer takes it at once, or nobody reads.
            const timeval limit{kWaitMs / 1000, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            const std::size_t size = sizeof kOpenPanel - 1;
            const bool sent = peerIsOurUser(fd) && ::send(fd, kOpenPanel, size, MSG_NOSIGNAL) ==
                                                       static_cast<ssize_t>(size);
            ::close(fd);
            return sent;
        }
        ::close(fd);
        ::usleep(kConnectPauseMs * 1000);
    }
    return false;
}

}  // namespace tarvenix::ui
