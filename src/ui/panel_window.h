#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "ui/limits_panel_view.h"

class QLabel;

namespace tarvenix {
class Settings;
class UsageStore;
}  // namespace tarvenix

namespace tarvenix::ui {

// The window that holds the limits panel. Opened from the tray it is a frameless popup under the
// click point, closed by Escape, by a click outside it or by a second click on the item. With no
// tray it is an ordinary window, so the program stays usable.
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

    // Where a panel of `size` goes for a click at `click`: centred under the point, above it
    // when there is no room below, and always inside `available`.
    static QRect placement(QPoint click, QSize size, const QRect& available);
    // Where it goes on a native Wayland platform, which gives a client no global coordinates and
    // so no click point: the top-right corner of `available`, where the tray usually is.
    static QRect cornerPlacement(QSize size, const QRect& available);
    // Where the ordinary window goes: centred in `available`, its top never above it.
    static QRect windowPlacement(QSize size, const QRect& available);

  protected:
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void place();

    LimitsPanelView* view_;
    QLabel* noTrayNote_;
    QWidget* border_;
    std::function<void()> closedWithoutTray_;
    bool noTray_ = false;
    QPoint anchor_;
    QElapsedTimer hiddenSince_;
};

}  // namespace tarvenix::ui
