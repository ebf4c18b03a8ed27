#pragma once

#include <QProcess>
#include <QString>

namespace tarvenix::testing {

// A message bus of the test's own, so that no test reaches the user's session and tests run side
// by side never compete for the watcher's name. Ended with the test.
class PrivateBus {
  public:
    PrivateBus() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        daemon_.start();
        if (!daemon_.waitForStarted(5'000)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5'000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(5'000);
    }
    const QString& address() const { return address_; }

  private:
    QProcess daemon_;
    QString address_;
};

}  // namespace tarvenix::testing
