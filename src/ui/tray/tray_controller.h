#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace tarvenix::ui {

class StatusNotifierItem;
struct MenuEntry;

// Puts the program in the tray the best way the desktop allows: its own StatusNotifierItem when
// a watcher runs on the session bus (the only way to get text beside the icon), Qt's tray icon
// on an XEmbed tray otherwise, and with no tray at all the panel as an ordinary window while it
// keeps looking for a tray.
class TrayController : public QObject {
    Q_OBJECT

  public:
    enum class Mode { none, statusNotifier, systemTray };

    struct Actions {
        std::function<void(QPoint)> togglePanelAt;  // a click on the item
        std::function<void()> openPanel;            // "Límites"
        std::function<void()> refresh;              // "Actualizar ahora"
        std::function<void()> openSettings;         // "Ajustes"
        std::function<void()> quit;                 // "Salir"
        std::function<void()> noTray;               // nothing to click: show the panel anyway
    };

    // Seconds between two looks for a tray while there is none. The bus says at once when a
    // watcher appears; this slow look is only for an XEmbed tray, which announces nothing.
    static constexpr int kRetrySeconds = 300;

    TrayController(QDBusConnection bus, Actions actions, QObject* parent = nullptr);
    ~TrayController() override;

    void start();
    Mode mode() const { return mode_; }

    // The text beside the icon (empty: the icon alone) and the longest text it may take.
    void setSummary(const QString& text, const QString& guide);
    // The tooltip's lines under the title "Tarvenix", and whether a limit asks for attention.
    void setDetails(const QStringList& toolTipLines, bool attention);

    bool eventFilter(QObject* watched, QEvent* event) override;

    StatusNotifierItem* statusNotifierItem() const { return item_.get(); }

  private:
    std::vector<MenuEntry> menuEntries() const;
    bool tryStatusNotifier();
    bool trySystemTray();
    void lookForTray();
    void dropTray();
    void applySummary();
    void applyIcon();
    void fillMenu(QMenu& menu) const;

    QDBusConnection bus_;
    Actions actions_;
    Mode mode_ = Mode::none;
    QString text_;
    QString guide_;
    QStringList toolTipLines_;
    bool attention_ = false;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::unique_ptr<QMenu> trayMenu_;
    QDBusServiceWatcher* watcherWatch_;
    QTimer* retry_;
};

}  // namespace tarvenix::ui
