#include "ui/tray/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace tarvenix::ui {

namespace {
// The action a click on the notification's body invokes.
const QString kDefaultAction = QStringLiteral("default");
}  // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, std::function<void()> opened,
                                           QObject* parent)
    : QObject(parent), bus_(std::move(bus)), opened_(std::move(opened)) {
    if (bus_.isConnected())
        bus_.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                     SLOT(actionInvoked(uint, QString)));
}

void DesktopNotifications::actionInvoked(uint id, const QString& action) {
    // The signal reaches every client of the service: only ours count.
    if (action != kDefaultAction || !opened_) return;
    for (const auto& [tag, shown] : shownIds_)
        if (shown == id) {
            opened_();
            return;
        }
}

void DesktopNotifications::show(const QString& tag, const QString& summary, const QString& body,
                                Urgency urgency) {
    if (!bus_.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    const auto shown = shownIds_.find(tag);
    QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(urgency))},
        {QStringLiteral("desktop-entry"), QStringLiteral("io.github.tarvenix.Tarvenix")},
    };
    call << QStringLiteral("Tarvenix") << (shown == shownIds_.end() ? 0u : shown->second)
         << QStringLiteral("tarvenix") << summary << body
         << QStringList{kDefaultAction, QStringLiteral("Abrir Tarvenix")} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, tag](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isValid()) shownIds_[tag] = reply.value();
                finished->deleteLater();
            });
}

}  // namespace tarvenix::ui
