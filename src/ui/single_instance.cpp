#include "ui/single_instance.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include "platform/runtime_folder.h"

namespace tarvenix::ui {

namespace {

constexpr char kOpenPanel[] = "open-panel\n";
constexpr char kRecords[] = "records\n";
constexpr int kWaitMs = 2000;
// The first one may hold the lock and not be listening yet: a few short tries.
constexpr int kConnectTries = 10;
constexpr int kConnectPauseMs = 200;

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder() { return QString::fromStdString(runtimeFolder().string()); }

QString SingleInstance::lockPath() const {
    return QDir(folder_).filePath(QStringLiteral("tarvenix.lock"));
}
QString SingleInstance::socketPath() const {
    return QDir(folder_).filePath(QStringLiteral("tarvenix.socket"));
}

bool SingleInstance::claim() {
    if (server_) return true;
    // Only this user may look into a folder made here (the fallback lives under /tmp).
    ::mkdir(QFile::encodeName(folder_).constData(), 0700);
    QDir().mkpath(folder_);
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Only a lock whose process is gone is stale, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    lock_ = std::move(lock);

    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket left here belongs to a run that has ended.
    QLocalServer::removeServer(socketPath());
    server_->listen(socketPath());
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine();
                    if (line == kOpenPanel) {
                        Q_EMIT openPanelRequested();
                    } else if (line == kRecords) {
                        // One answer, then the asking side reads up to the end of the stream.
                        const std::string answer = answerRecords ? answerRecords() : std::string();
                        socket->write(answer.data(), static_cast<qint64>(answer.size()));
                        socket->write("\n");
                        socket->disconnectFromServer();
                        return;
                    }
                }
            });
        }
    });
    return true;
}

void SingleInstance::release() {
    if (!server_) return;
    // Closing removes the socket file; the lock goes after it, so a new first one finds neither.
    server_->close();
    delete server_;
    server_ = nullptr;
    lock_.reset();
}

bool SingleInstance::askRunningToOpenPanel() {
    for (int attempt = 0; attempt < kConnectTries; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(kWaitMs)) {
            socket.write(kOpenPanel);
            const bool sent = socket.waitForBytesWritten(kWaitMs);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(kConnectPauseMs);
    }
    return false;
}

}  // namespace tarvenix::ui
