#include "ui/panel/popup_border.h"

#include <QPainter>

namespace tarvenix::ui {

void PopupBorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Active, QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tarvenix::ui
