#include "ui/widgets/inset_divider.h"

#include <QPainter>

#include "ui/theme.h"

namespace tarvenix::ui {

InsetDivider::InsetDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize InsetDivider::sizeHint() const { return {2 * kInset, 1}; }

void InsetDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(kInset, 0, width() - 2 * kInset, height()),
                     Theme::primaryAt(palette(), 0.1));
}

}  // namespace tarvenix::ui
