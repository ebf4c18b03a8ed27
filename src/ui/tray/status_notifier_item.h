#pragma once

#include <functional>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QString>

#include "ui/tray/dbus_menu.h"
#include "ui/tray/status_notifier_types.h"

class QDBusServiceWatcher;

namespace tarvenix::ui {

class StatusNotifierItemAdaptor;

// The tray item exported over D-Bus for desktops that run a StatusNotifierWatcher: the gauge,
// the summary text beside it for hosts that draw a label, a tooltip, and the menu at /MenuBar.
class StatusNotifierItem : public QObject {
    Q_OBJECT

  public:
    static inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString kItemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString kMenuPath = QStringLiteral("/MenuBar");
    static inline const QString kIconName = QStringLiteral("tarvenix-symbolic");
    static inline const QString kAttentionIconName = QStringLiteral("tarvenix-attention");

    struct Handlers {
        std::function<void(QPoint)> activate;     // a click on the item, at the host's point
        std::function<void(QPoint)> contextMenu;  // a host that wants the program's own menu
    };

    StatusNotifierItem(QDBusConnection bus, std::vector<MenuEntry> menu, Handlers handlers,
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    static bool watcherPresent(const QDBusConnection& bus);

    // Takes the bus name, exports the item and its menu, writes the icon folder and registers
    // with the watcher, again each time a watcher appears (a restarted panel comes back with a
    // new one). False when the name or an object path cannot be had. The item removes the
    // folder when it goes.
    bool publish();

    // org.kde.StatusNotifierItem-<pid>-1
    const QString& serviceName() const { return serviceName_; }

    // Announces NewIcon, NewToolTip and XAyatanaNewLabel when the text or its guide changed.
    void setLabel(const QString& label, const QString& guide);

    // The tooltip's body, and whether a limit asks for attention (the status NeedsAttention
    // with the red gauge); announces what changed.
    void setDetails(const QString& toolTip, bool attention);
    // Draws the pictures again in the palette's text colour and announces NewIcon.
    void redrawIcons();

    const QString& label() const { return label_; }
    QString status() const;
    // The picture of the moment, the red gauge while a limit asks for attention. Hosts that
    // never go back from the attention picture after the status does (XFCE's tray) are given
    // the same one as the attention picture, so every host shows the state.
    const QString& iconName() const;
    const SniIconPixmapList& iconPixmaps() const;
    const QString& labelGuide() const { return guide_; }
    const QString& iconThemePath() const { return iconThemePath_; }
    SniToolTip toolTip() const;

    void activate(QPoint at);
    void contextMenu(QPoint at);

  private:
    static constexpr int kPixmapSizes[] = {16, 22, 24, 32, 48};

    void registerWithWatcher();
    void drawPixmaps();

    QDBusConnection bus_;
    Handlers handlers_;
    QString serviceName_;
    QString label_;
    QString guide_;
    QString iconThemePath_;
    SniIconPixmapList pixmaps_;
    SniIconPixmapList attentionPixmaps_;
    QString toolTip_;
    bool attention_ = false;
    DBusMenu* menu_;
    StatusNotifierItemAdaptor* adaptor_;
    QDBusServiceWatcher* watcher_;
    bool published_ = false;
};

}  // namespace tarvenix::ui
