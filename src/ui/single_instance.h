#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

class QLocalServer;
class QLockFile;

namespace tarvenix::ui {

// One running program per user. The first start holds a lock file and listens on a local socket
// that only its user may open; a later start finds the lock taken, asks the first one over the
// socket to open its panel, and ends. A command-line run may ask the first one, over the same
// socket, for its current records instead.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // `folder` holds the lock and the socket; the user's runtime folder in the program.
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // runtimeFolder(): $XDG_RUNTIME_DIR, or a private folder under /tmp.
    static QString defaultFolder();

    // True when this process is the first one; it then answers later starts.
    bool claim();
    // Gives up being the first one: the socket and the lock go at once, so a start made while
    // this process is still ending becomes the running one.
    void release();
    // Asks the first one to open its panel; false when it could not be reached in time.
    bool askRunningToOpenPanel();

    // The answer to a "records" line: one line, without its line feed.
    std::function<std::string()> answerRecords;

  Q_SIGNALS:
    // A later start asked for the panel.
    void openPanelRequested();

  private:
    QString lockPath() const;
    QString socketPath() const;

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace tarvenix::ui
