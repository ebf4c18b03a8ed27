#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include "ui/tray/dbus_menu_types.h"

namespace tarvenix::ui {

// One entry of the tray's menu: its text and what choosing it does.
struct MenuEntry {
    QString label;
    std::function<void()> action;
    bool separator = false;  // a line between entries, with no label and no action
};

// A flat menu exported over com.canonical.dbusmenu, for tray hosts that draw the item's menu
// themselves. The root has id 0; the entries have ids 1, 2, … in their order. The layout never
// changes, so its revision stays 1.
class DBusMenu : public QObject, public QDBusContext {
    Q_OBJECT

  public:
    static constexpr uint kRevision = 1;

    explicit DBusMenu(std::vector<MenuEntry> entries, QObject* parent = nullptr);

    // Registers the menu object at `path`; false when the path is taken.
    bool exportOn(QDBusConnection& bus, const QString& path);

    // The properties of item `id` (all of them when `names` is empty), or nothing for an
    // unknown id.
    std::optional<QVariantMap> properties(int id, const QStringList& names = {}) const;
    // The item with its descendants down to `depth` levels (-1: all), or nothing for an
    // unknown id.
    std::optional<DBusMenuLayoutItem> layout(int id, int depth, const QStringList& names) const;
    // A "clicked" event runs the entry's action from the event loop, after the call has been
    // answered. False for an unknown id.
    bool handleEvent(int id, const QString& eventId);

    int entryCount() const { return static_cast<int>(entries_.size()); }

    // Answers the D-Bus call being served with an error instead of a reply. QtDBus hands the
    // call's context to the object that owns the adaptor, so the adaptor asks through here.
    void failCall(const QString& message);

  private:
    std::vector<MenuEntry> entries_;
};

}  // namespace tarvenix::ui
