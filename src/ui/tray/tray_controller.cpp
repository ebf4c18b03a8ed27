#include "ui/tray/tray_controller.h"

#include <QApplication>
#include <QCursor>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>

#include "model/printable_text.h"
#include "ui/theme.h"
#include "ui/tray/status_notifier_item.h"
#include "ui/tray/tray_icon_image.h"

namespace tarvenix::ui {

namespace {

// Under the icon when the tray tells where it is, else where the pointer is.
QPoint anchorOf(const QSystemTrayIcon& icon) {
    const QRect geometry = icon.geometry();
    if (geometry.isValid() && !geometry.isEmpty())
        return QPoint(geometry.center().x(), geometry.bottom() + 1);
    return QCursor::pos();
}

}  // namespace

TrayController::TrayController(QDBusConnection bus, Actions actions, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      actions_(std::move(actions)),
      watcherWatch_(new QDBusServiceWatcher(StatusNotifierItem::kWatcherService, bus_,
                                            QDBusServiceWatcher::WatchForRegistration, this)),
      retry_(new QTimer(this)) {
    retry_->setInterval(kRetrySeconds * 1000);
    connect(retry_, &QTimer::timeout, this, [this] { lookForTray(); });
    // A watcher that appears later wins over the fallbacks: only it can show the text.
    connect(watcherWatch_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (mode_ != Mode::statusNotifier) lookForTray();
    });
    // A switch between light and dark: the gauge is drawn in the text colour of the moment.
    if (qApp) qApp->installEventFilter(this);
}

bool TrayController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        if (item_) item_->redrawIcons();
        applyIcon();
    }
    return QObject::eventFilter(watched, event);
}

TrayController::~TrayController() = default;

std::vector<MenuEntry> TrayController::menuEntries() const {
    return {
        {QStringLiteral("Límites"), actions_.openPanel},
        {QStringLiteral("Actualizar ahora"), actions_.refresh},
        {QStringLiteral("Ajustes"), actions_.openSettings},
        {QString(), {}, true},
        {QStringLiteral("Salir"), actions_.quit},
    };
}

void TrayController::start() {
    lookForTray();
    if (mode_ == Mode::none && actions_.noTray) actions_.noTray();
}

void TrayController::lookForTray() {
    if (mode_ == Mode::statusNotifier) return;
    if (!tryStatusNotifier() && mode_ == Mode::none) trySystemTray();
    if (mode_ == Mode::none)
        retry_->start();
    else
        retry_->stop();
}

bool TrayController::tryStatusNotifier() {
    if (!StatusNotifierItem::watcherPresent(bus_)) return false;
    StatusNotifierItem::Handlers handlers{
        .activate = actions_.togglePanelAt,
        .contextMenu =
            [this](QPoint at) {
                if (trayMenu_) trayMenu_->popup(at);
            },
    };
    auto item = std::make_unique<StatusNotifierItem>(bus_, menuEntries(), std::move(handlers));
    if (!item->publish()) return false;
    dropTray();
    item_ = std::move(item);
    if (!trayMenu_) {
        trayMenu_ = std::make_unique<QMenu>();
        fillMenu(*trayMenu_);
    }
    mode_ = Mode::statusNotifier;
    applySummary();
    return true;
}

bool TrayController::trySystemTray() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    trayMenu_ = std::make_unique<QMenu>();
    fillMenu(*trayMenu_);
    trayIcon_ = std::make_unique<QSystemTrayIcon>();
    applyIcon();
    trayIcon_->setContextMenu(trayMenu_.get());
    connect(trayIcon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::MiddleClick)
                    return;
                if (actions_.togglePanelAt) actions_.togglePanelAt(anchorOf(*trayIcon_));
            });
    mode_ = Mode::systemTray;
    applySummary();
    trayIcon_->show();
    return true;
}

void TrayController::dropTray() {
    // The old item goes first, so a new one can take the same bus name.
    item_.reset();
    if (trayIcon_) trayIcon_->hide();
    trayIcon_.reset();
    mode_ = Mode::none;
}

void TrayController::fillMenu(QMenu& menu) const {
    for (const MenuEntry& entry : menuEntries()) {
        if (entry.separator)
            menu.addSeparator();
        else
            menu.addAction(entry.label, &menu, entry.action);
    }
}

void TrayController::setDetails(const QStringList& toolTipLines, bool attention) {
    const bool iconChanges = attention != attention_;
    toolTipLines_ = toolTipLines;
    attention_ = attention;
    applySummary();
    if (iconChanges) applyIcon();
}

void TrayController::applyIcon() {
    if (!trayIcon_) return;
    trayIcon_->setIcon(trayGaugeIcon(
        attention_ ? Theme::systemRed
                   : QApplication::palette().color(QPalette::Active, QPalette::WindowText)));
}

void TrayController::setSummary(const QString& text, const QString& guide) {
    text_ = text;
    guide_ = guide;
    applySummary();
}

void TrayController::applySummary() {
    // Each line may quote a vendor's text; the hosts render the tooltip as markup.
    QStringList lines;
    for (const QString& line : toolTipLines_)
        lines << QString::fromStdString(PrintableText::clean(line.toStdString()));
    const QString body = lines.join(QLatin1Char('\n'));
    if (item_) {
        item_->setLabel(text_, guide_);
        item_->setDetails(QString::fromStdString(PrintableText::escapeMarkup(body.toStdString())),
                          attention_);
    }
    // Qt's own tooltip guesses between plain and rich text; as rich text it says what it means.
    if (trayIcon_)
        trayIcon_->setToolTip(Qt::convertFromPlainText(
            body.isEmpty() ? QStringLiteral("Tarvenix") : QStringLiteral("Tarvenix\n") + body));
}

}  // namespace tarvenix::ui
