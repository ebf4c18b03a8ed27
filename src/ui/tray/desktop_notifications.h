#pragma once

#include <functional>
#include <map>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace tarvenix::ui {

// Hands notifications to the desktop's notification service (org.freedesktop.Notifications).
// Calls are not awaited, and with no service on the bus they come to nothing. A click on one of
// them (its default action) runs `opened`.
class DesktopNotifications : public QObject {
    Q_OBJECT

  public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    enum class Urgency : uchar { low = 0, normal = 1, critical = 2 };

    DesktopNotifications(QDBusConnection bus, std::function<void()> opened,
                         QObject* parent = nullptr);

    // A later notification under the same `tag` takes the place of the earlier one.
    void show(const QString& tag, const QString& summary, const QString& body, Urgency urgency);

  private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);

  private:
    QDBusConnection bus_;
    std::function<void()> opened_;
    std::map<QString, uint> shownIds_;
};

}  // namespace tarvenix::ui
