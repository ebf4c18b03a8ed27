#include "ui/tray/dbus_menu_adaptor.h"

#include "ui/tray/dbus_menu.h"

namespace tarvenix::ui {

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenu* menu) : QDBusAbstractAdaptor(menu), menu_(menu) {}

void DBusMenuAdaptor::unknownId(int id) {
    menu_->failCall(QStringLiteral("No menu item %1").arg(id));
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout) {
    std::optional<DBusMenuLayoutItem> found =
        menu_->layout(parentId, recursionDepth, propertyNames);
    if (!found) {
        unknownId(parentId);
        return 0;
    }
    layout = *found;
    return DBusMenu::kRevision;
}

DBusMenuItemList DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids,
                                                     const QStringList& propertyNames) {
    DBusMenuItemList items;
    for (int id : ids) {
        if (std::optional<QVariantMap> props = menu_->properties(id, propertyNames))
            items.append({id, *props});
    }
    return items;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name) {
    std::optional<QVariantMap> props = menu_->properties(id, {name});
    if (!props) {
        unknownId(id);
        return {};
    }
    if (!props->contains(name)) {
        menu_->failCall(QStringLiteral("No property %1").arg(name));
        return {};
    }
    return QDBusVariant(props->value(name));
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!menu_->handleEvent(id, eventId)) unknownId(id);
}

QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEventList& events) {
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        if (!menu_->handleEvent(event.id, event.eventId)) idErrors.append(event.id);
    }
    return idErrors;
}

bool DBusMenuAdaptor::AboutToShow(int) { return false; }

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    for (int id : ids) {
        if (!menu_->properties(id)) idErrors.append(id);
    }
    return {};
}

}  // namespace tarvenix::ui
