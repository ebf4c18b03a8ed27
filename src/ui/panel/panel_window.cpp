#include "ui/panel/panel_window.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "store/usage_store.h"
#include "ui/accessibility.h"
#include "ui/panel/popup_border.h"
#include "ui/theme.h"

namespace tarvenix::ui {

namespace {

// A popup closed by a press on the tray item sees that same click arrive a moment later as an
// activation; within this window it counts as the second click that closed it.
constexpr qint64 kSameClickMs = 400;
// How long after the ordinary window shows its moves are taken for the desktop framing it.
constexpr qint64 kFramingMs = 1000;
// The ordinary window may be made shorter down to this, never taller than the panel.
constexpr int kShortestWindow = 200;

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
      store_(store),
      view_(new LimitsPanelView(store, settings, changes, std::move(actions))),
      scroll_(new QScrollArea(this)),
      noTrayNote_(Theme::plainLabel(
          QStringLiteral("Tu escritorio no muestra iconos de bandeja: en GNOME instala la "
                         "extensión AppIndicator."),
          Theme::caption(), Theme::secondary(palette()), this)),
      border_(new PopupBorder(this)) {
    // A window for screen readers also while it is a popup, so that its opening is told.
    exposeAsWindow(*this);
    setWindowTitle(QStringLiteral("Tarvenix"));
    setAccessibleName(QStringLiteral("Tarvenix"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's size is set from the panel's and the screen's (fitToContent), not the layout's.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    Theme::wrapText(noTrayNote_);
    noTrayNote_->setContentsMargins(16, 12, 16, 0);
    noTrayNote_->hide();
    layout->addWidget(noTrayNote_);
    // The panel keeps its own size; the area shows as much of it as the window has room for.
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes round the panel's controls only; the area scrolls to the one that has the focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(view_);
    // Transparent, as the panel was before it sat in the area.
    scroll_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    layout->addWidget(scroll_);
    view_->installEventFilter(this);
    border_->setAttribute(Qt::WA_TransparentForMouseEvents);
    border_->raise();
    fitToContent();
}

void PanelWindow::setNoTray(bool noTray) {
    noTray_ = noTray;
    noTrayNote_->setVisible(noTray_ && !isPopup());
    fitToContent();
}

QRect PanelWindow::windowPlacement(QSize size, const QRect& available) {
    QRect frame(QPoint(), size);
    if (available.isEmpty()) return frame;
    frame.moveCenter(available.center());
    frame.moveTop(std::max(frame.top(), available.top()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    return frame;
}

QRect PanelWindow::keptInside(QRect at, const QMargins& frame, const QRect& available) {
    if (available.isEmpty()) return at;
    const QRect inner = available.marginsRemoved(frame);
    at.moveLeft(std::clamp(at.left(), inner.left(),
                           std::max(inner.left(), inner.right() - at.width() + 1)));
    at.moveTop(
        std::clamp(at.top(), inner.top(), std::max(inner.top(), inner.bottom() - at.height() + 1)));
    return at;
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
    fitToContent();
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
    // Its size first, then its place: centred in the free area with room for its frame.
    fitToContent();
    if (!placed) {
        const QMargins frame = frameAround();
        setGeometry(windowPlacement(size(), availableArea().marginsRemoved(frame)));
        placedAt_ = geometry().topLeft();
        shownAsWindow_.start();
    }
    show();
    raise();
    activateWindow();
}

QRect PanelWindow::availableArea() const {
    if (isPopup()) return nativeWayland() ? primaryAvailableArea() : availableAreaAt(anchor_);
    QScreen* shownOn = isVisible() ? screen() : QGuiApplication::primaryScreen();
    return shownOn ? shownOn->availableGeometry() : QRect();
}

QMargins PanelWindow::frameAround() const {
    if (isPopup()) return {};
    if (isVisible() && windowHandle()) {
        const QMargins told = windowHandle()->frameMargins();
        if (!told.isNull() || !shownAsWindow_.isValid() || shownAsWindow_.elapsed() > kFramingMs)
            return told;
    }
    return {0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this), 0, 0};
}

void PanelWindow::fitToContent() {
    const QRect area = availableArea();
    const QMargins frame = frameAround();
    const int room =
        area.isEmpty() ? QWIDGETSIZE_MAX : area.height() - frame.top() - frame.bottom();
    const int note =
        noTrayNote_->isVisibleTo(this) ? noTrayNote_->heightForWidth(view_->width()) : 0;
    const int tall = note + view_->height();
    const int shown = std::max(1, std::min(tall, room));
    // A scroll bar beside the panel rather than over it, when there is one.
    const int bar = tall > shown ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    const int wide = view_->width() + bar;
    noTrayNote_->setFixedWidth(view_->width());
    scroll_->setVerticalScrollBarPolicy(bar > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (isPopup()) {
        setFixedSize(wide, shown);
        place();
        return;
    }
    // The ordinary window may be made shorter; it grows back to the panel's height whenever the
    // panel changes.
    setMinimumSize(wide, std::min(shown, kShortestWindow));
    setMaximumSize(wide, shown);
    const bool whereWePutIt = placedAt_ && geometry().topLeft() == *placedAt_;
    resize(wide, shown);
    if (!isVisible()) return;
    // The first answers make it taller after it shows: centred again unless the user moved it,
    // and inside the area either way.
    if (whereWePutIt) {
        setGeometry(windowPlacement(size(), area.marginsRemoved(frame)));
        placedAt_ = geometry().topLeft();
    } else {
        setGeometry(keptInside(geometry(), frame, area));
    }
}

void PanelWindow::place() {
    if (nativeWayland()) {
        setGeometry(cornerPlacement(size(), primaryAvailableArea()));
        return;
    }
    setGeometry(placement(anchor_, size(), availableAreaAt(anchor_)));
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

void PanelWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The cards' "Actualizado hace …" moves every minute only while someone can read it.
    store_.setAgesShown(true);
}

void PanelWindow::hideEvent(QHideEvent* event) {
    if (isPopup()) hiddenSince_.start();
    store_.setAgesShown(false);
    QWidget::hideEvent(event);
}

bool PanelWindow::event(QEvent* event) {
    // A click elsewhere takes the focus away: the popup goes, as a menu would.
    if (event->type() == QEvent::WindowDeactivate && isPopup() && isVisible()) close();
    const bool handled = QWidget::event(event);
    // The desktop framing the window just shown may move it; it stays inside the area.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !isPopup() &&
        isVisible() && shownAsWindow_.isValid() && shownAsWindow_.elapsed() <= kFramingMs) {
        const bool whereWePutIt = placedAt_ && geometry().topLeft() == *placedAt_;
        const QRect kept = keptInside(geometry(), frameAround(), availableArea());
        if (kept != geometry()) setGeometry(kept);
        if (whereWePutIt) placedAt_ = geometry().topLeft();
    }
    return handled;
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
    // The panel grows and shrinks with its cards; the window follows, and an open popup stays
    // under its point.
    if (watched == view_ && event->type() == QEvent::Resize) fitToContent();
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvenix::ui
