#include "ui/panel_window.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/popup_border.h"
#include "ui/theme.h"

namespace tarvenix::ui {

namespace {

// A popup closed by a press on the tray item sees that same click arrive a moment later as an
// activation; within this window it counts as the second click that closed it.
constexpr qint64 kSameClickMs = 400;

bool nativeWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect primaryAvailableArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// A tool window, which the accessibility tree shows, where the platform lets it open under the
// click. Window managers on X11 may place such a window where they like, so there it stays a Qt
// popup, which opens exactly where it is put.
Qt::WindowFlags popupFlags() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return Qt::Popup;
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

QRect availableAreaAt(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

PanelWindow::PanelWindow(UsageStore& store, Settings& settings, ChangeNotifier& changes,
                         PanelActions actions, QWidget* parent)
    : QWidget(parent, popupFlags()),
      view_(new LimitsPanelView(store, settings, changes, std::move(actions), this)),
      noTrayNote_(Theme::plainLabel(
          QStringLiteral("Tu escritorio no muestra iconos de bandeja: en GNOME instala la "
                         "extensión AppIndicator."),
          Theme::caption(), Theme::secondary(palette()), this)),
      border_(new PopupBorder(this)) {
    setWindowTitle(QStringLiteral("Tarvenix"));
    setAccessibleName(QStringLiteral("Tarvenix"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Theme::wrapText(noTrayNote_);
    noTrayNote_->setContentsMargins(16, 12, 16, 0);
    noTrayNote_->setFixedWidth(LimitsPanelView::kWidth);
    noTrayNote_->hide();
    layout->addWidget(noTrayNote_);
    layout->addWidget(view_);
    border_->setAttribute(Qt::WA_TransparentForMouseEvents);
    border_->raise();
}

void PanelWindow::setNoTray(bool noTray) {
    noTray_ = noTray;
    noTrayNote_->setVisible(noTray_ && !isPopup());
}

QRect PanelWindow::windowPlacement(QSize size, const QRect& available) {
    QRect frame(QPoint(), size);
    if (available.isEmpty()) return frame;
    frame.moveCenter(available.center());
    frame.moveTop(std::max(frame.top(), available.top()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    return frame;
}

QRect PanelWindow::placement(QPoint click, QSize size, const QRect& available) {
    QRect frame(QPoint(click.x() - size.width() / 2, click.y()), size);
    if (available.isEmpty()) return frame;
    if (frame.bottom() > available.bottom()) frame.moveBottom(click.y() - 1);
    frame.moveLeft(std::clamp(frame.left(), available.left(),
                              std::max(available.left(), available.right() - size.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), available.top(),
                             std::max(available.top(), available.bottom() - size.height() + 1)));
    return frame;
}

QRect PanelWindow::cornerPlacement(QSize size, const QRect& available) {
    if (available.isEmpty()) return QRect(QPoint(0, 0), size);
    return QRect(
        QPoint(std::max(available.left(), available.right() - size.width() + 1), available.top()),
        size);
}

void PanelWindow::toggleAt(QPoint click) {
    if (isVisible() && isPopup()) {
        close();
        return;
    }
    if (hiddenSince_.isValid() && hiddenSince_.elapsed() < kSameClickMs) return;
    popUpAt(click);
}

void PanelWindow::popUpAt(QPoint click) {
    anchor_ = click;
    if (!isPopup()) {
        hide();
        setWindowFlags(popupFlags());
    }
    noTrayNote_->hide();
    border_->show();
    hiddenSince_.invalidate();
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
}

void PanelWindow::showAsWindow() {
    const bool placed = !isPopup() && isVisible();
    if (isPopup()) {
        hide();
        setWindowFlags(Qt::Window);
    }
    border_->hide();
    noTrayNote_->setVisible(noTray_);
    hiddenSince_.invalidate();
    adjustSize();
    // Inside the screen's free area; the frame the desktop adds is not known before it shows.
    if (!placed) {
        QScreen* screen = QGuiApplication::primaryScreen();
        setGeometry(windowPlacement(sizeHint(), screen ? screen->availableGeometry() : QRect()));
    }
    show();
    raise();
    activateWindow();
}

void PanelWindow::place() {
    if (nativeWayland()) {
        setGeometry(cornerPlacement(sizeHint(), primaryAvailableArea()));
        return;
    }
    setGeometry(placement(anchor_, sizeHint(), availableAreaAt(anchor_)));
}

void PanelWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!isPopup() && closedWithoutTray_) closedWithoutTray_();
}

void PanelWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && isPopup()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    border_->setGeometry(rect());
}

void PanelWindow::hideEvent(QHideEvent* event) {
    if (isPopup()) hiddenSince_.start();
    QWidget::hideEvent(event);
}

bool PanelWindow::event(QEvent* event) {
    // A click elsewhere takes the focus away: the popup goes, as a menu would.
    if (event->type() == QEvent::WindowDeactivate && isPopup() && isVisible()) close();
    // The panel grows and shrinks with its cards; an open popup stays under its point.
    if (event->type() == QEvent::LayoutRequest && isPopup() && isVisible()) {
        const bool handled = QWidget::event(event);
        place();
        return handled;
    }
    return QWidget::event(event);
}

}  // namespace tarvenix::ui
