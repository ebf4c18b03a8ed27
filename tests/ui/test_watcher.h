#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tarvenix::testing {

// A stand-in for the desktop's StatusNotifierWatcher with a host: exported on a private bus
// under the watcher's name, it writes down every item that registers.
class TestWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

  public:
    // Whether an item registering again under a name already written down is written again.
    enum class Repeats { kept, dropped };
    explicit TestWatcher(Repeats repeats = Repeats::kept) : repeats_(repeats) {}

    bool hostRegistered() const { return true; }
    QStringList items() const { return registrations; }
    int protocolVersion() const { return 0; }

    QStringList registrations;

  public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString&) {}

  private:
    Repeats repeats_;
};

}  // namespace tarvenix::testing
