#pragma once

#include <map>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace tarvenix::ui {

// Hands notifications to the desktop's notification service (org.freedesktop.Notifications).
// Calls are not awaited, and with no service on the bus they come to nothing.
class DesktopNotifications : public QObject {
    Q_OBJECT

  public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    enum class Urgency : uchar { low = 0, normal = 1 };

    explicit DesktopNotifications(QDBusConnection bus, QObject* parent = nullptr);

    // A later notification under the same `tag` takes the place of the earlier one.
    void show(const QString& tag, const QString& summary, const QString& body, Urgency urgency);

  private:
    QDBusConnection bus_;
    std::map<QString, uint> shownIds_;
};

}  // namespace tarvenix::ui
