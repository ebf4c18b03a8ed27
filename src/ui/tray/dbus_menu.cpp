#include "ui/tray/dbus_menu.h"

#include <QDBusError>
#include <QMetaObject>

#include "ui/tray/dbus_menu_adaptor.h"

namespace tarvenix::ui {

namespace {

QVariantMap filtered(const QVariantMap& all, const QStringList& names) {
    if (names.isEmpty()) return all;
    QVariantMap kept;
    for (const QString& name : names) {
        auto it = all.find(name);
        if (it != all.end()) kept.insert(name, it.value());
    }
    return kept;
}

}  // namespace

DBusMenu::DBusMenu(std::vector<MenuEntry> entries, QObject* parent)
    : QObject(parent), entries_(std::move(entries)) {
    registerDBusMenuTypes();
    new DBusMenuAdaptor(this);
}

bool DBusMenu::exportOn(QDBusConnection& bus, const QString& path) {
    return bus.registerObject(path, this, QDBusConnection::ExportAdaptors);
}

std::optional<QVariantMap> DBusMenu::properties(int id, const QStringList& names) const {
    if (id == 0)
        return filtered({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names);
    if (id < 1 || id > entryCount()) return std::nullopt;
    const MenuEntry& entry = entries_[static_cast<std::size_t>(id - 1)];
    if (entry.separator)
        return filtered({{QStringLiteral("type"), QStringLiteral("separator")},
                         {QStringLiteral("visible"), true}},
                        names);
    return filtered({{QStringLiteral("label"), entry.label},
                     {QStringLiteral("enabled"), true},
                     {QStringLiteral("visible"), true}},
                    names);
}

std::optional<DBusMenuLayoutItem> DBusMenu::layout(int id, int depth,
                                                   const QStringList& names) const {
    std::optional<QVariantMap> props = properties(id, names);
    if (!props) return std::nullopt;
    DBusMenuLayoutItem item{id, *props, {}};
    if (id == 0 && depth != 0) {
        for (int child = 1; child <= entryCount(); ++child)
            item.children.append(*layout(child, depth < 0 ? depth : depth - 1, names));
    }
    return item;
}

void DBusMenu::failCall(const QString& message) {
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, message);
}

bool DBusMenu::handleEvent(int id, const QString& eventId) {
    if (id < 0 || id > entryCount()) return false;
    if (id == 0 || eventId != QLatin1String("clicked")) return true;
    std::function<void()> action = entries_[static_cast<std::size_t>(id - 1)].action;
    if (action) QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
    return true;
}

}  // namespace tarvenix::ui
