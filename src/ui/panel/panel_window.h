#pragma once

#include <functional>
#include <optional>

#include <QElapsedTimer>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "ui/panel/limits_panel_view.h"

class QLabel;
class QScrollArea;

namespace tarvenix {
class Settings;
class UsageStore;
}  // namespace tarvenix

namespace tarvenix::ui {

// The window that holds the limits panel. Opened from the tray it is a frameless popup under the
// click point, closed by Escape, by a click outside it or by a second click on the item. With no
// tray it is an ordinary window, so the program stays usable. Either way it is as tall as the
// panel, at most as tall as the screen's free area, and scrolls the panel when that is shorter.
class PanelWindow : public QWidget {
    Q_OBJECT

  public:
    PanelWindow(UsageStore& store, Settings& settings, ChangeNotifier& changes,
                PanelActions actions, QWidget* parent = nullptr);

    // Opens the popup at `click`, or closes it when it is open or was closed by this very click.
    void toggleAt(QPoint click);
    void popUpAt(QPoint click);
    void showAsWindow();
    // A tool window without frame rather than a Qt popup, so that the accessibility tree lists it.
    bool isPopup() const { return windowType() == Qt::Tool || windowType() == Qt::Popup; }

    // The line the ordinary window shows when the desktop has no tray, and what closing that
    // window does (the program ends: nothing else would show it again).
    void setNoTray(bool noTray);
    void setOnClosedWithoutTray(std::function<void()> closed) {
        closedWithoutTray_ = std::move(closed);
    }
    const QLabel* noTrayNote() const { return noTrayNote_; }

    LimitsPanelView& view() { return *view_; }
    const QScrollArea* scrollArea() const { return scroll_; }

    // Where a panel of `size` goes for a click at `click`: centred under the point, above it
    // when there is no room below, and always inside `available`.
    static QRect placement(QPoint click, QSize size, const QRect& available);
    // Where it goes on a native Wayland platform, which gives a client no global coordinates and
    // so no click point: the top-right corner of `available`, where the tray usually is.
    static QRect cornerPlacement(QSize size, const QRect& available);
    // Where the ordinary window goes: centred in `available`, its top never above it.
    static QRect windowPlacement(QSize size, const QRect& available);
    // Where an ordinary window of `size` at `at` goes so that it stays in `available` with the
    // frame the desktop adds around it (`frame`): moved in, never resized.
    static QRect keptInside(QRect at, const QMargins& frame, const QRect& available);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
    // Sizes the window to the panel and the free area, after the panel changed size or the
    // window its kind, and keeps it inside the area.
    void fitToContent();
    QRect availableArea() const;
    // The desktop's frame around the ordinary window: as the window system tells once it has
    // framed the window, a title bar's height until then.
    QMargins frameAround() const;

    UsageStore& store_;
    LimitsPanelView* view_;
    QScrollArea* scroll_;
    QLabel* noTrayNote_;
    QWidget* border_;
    std::function<void()> closedWithoutTray_;
    bool noTray_ = false;
    QPoint anchor_;
    QElapsedTimer hiddenSince_;
    // While the desktop is still framing the ordinary window just shown, its moves come from
    // that and the window is kept inside the area; later moves are the user's.
    QElapsedTimer shownAsWindow_;
    // Where the ordinary window was last put by the program; a window found elsewhere was moved
    // by the user and stays where it is.
    std::optional<QPoint> placedAt_;
};

}  // namespace tarvenix::ui
