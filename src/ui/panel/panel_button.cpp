#include "ui/panel/panel_button.h"

#include <QKeyEvent>

namespace tarvenix::ui {

void PanelButton::keyPressEvent(QKeyEvent* event) {
    QAbstractButton::keyPressEvent(event);
    // Accepted: a key the theme makes press the button, which clicks when it is let go.
    if (event->isAccepted()) return;
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return;
    event->accept();
    // A held key repeats its press; the button acts on the first only.
    if (!event->isAutoRepeat()) animateClick();
}

}  // namespace tarvenix::ui
