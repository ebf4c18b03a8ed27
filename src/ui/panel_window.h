#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "ui/limits_panel_view.h"

namespace tarvenix {
class Settings;
class UsageStore;
}  // namespace tarvenix

namespace tarvenix::ui {

// The window that holds the limits panel. Opened from the tray it is a frameless popup under the
// click point, closed by Escape, by a click outside it or by a second click on the item. With no
// tray it is an ordinary window, so the program stays usable.
class PanelWindow : public QWidget {
  public:
    PanelWindow(UsageStore& store, Settings& settings, PanelActions actions,
                QWidget* parent = nullptr);

    // Opens the popup at `click`, or closes it when it is open or was closed by this very click.
    void toggleAt(QPoint click);
    void popUpAt(QPoint click);
    void showAsWindow();
    bool isPopup() const { return windowType() == Qt::Popup; }

    LimitsPanelView& view() { return *view_; }

    // Where a panel of `size` goes for a click at `click`: centred under the point, above it
    // when there is no room below, and always inside `available`.
    static QRect placement(QPoint click, QSize size, const QRect& available);
    // Where it goes on a native Wayland platform, which gives a client no global coordinates and
    // so no click point: the top-right corner of `available`, where the tray usually is.
    static QRect cornerPlacement(QSize size, const QRect& available);

  protected:
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void place();

    LimitsPanelView* view_;
    QPoint anchor_;
    QElapsedTimer hiddenSince_;
};

}  // namespace tarvenix::ui
