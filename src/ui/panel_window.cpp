#include "ui/panel_window.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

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

QRect availableAreaAt(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

PanelWindow::PanelWindow(UsageStore& store, Settings& settings, PanelActions actions,
                         QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      view_(new LimitsPanelView(store, settings, std::move(actions), this)) {
    setWindowTitle(QStringLiteral("Tarvenix"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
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
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    }
    hiddenSince_.invalidate();
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
}

void PanelWindow::showAsWindow() {
    if (isPopup()) {
        hide();
        setWindowFlags(Qt::Window);
    }
    hiddenSince_.invalidate();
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

void PanelWindow::hideEvent(QHideEvent* event) {
    if (isPopup()) hiddenSince_.start();
    QWidget::hideEvent(event);
}

bool PanelWindow::event(QEvent* event) {
    // The panel grows and shrinks with its cards; an open popup stays under its point.
    if (event->type() == QEvent::LayoutRequest && isPopup() && isVisible()) {
        const bool handled = QWidget::event(event);
        place();
        return handled;
    }
    return QWidget::event(event);
}

}  // namespace tarvenix::ui
