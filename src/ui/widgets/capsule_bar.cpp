#include "ui/widgets/capsule_bar.h"

#include <algorithm>

#include <QPainter>

#include "ui/theme.h"

namespace tarvenix::ui {
namespace {

void paintCapsule(QPainter& painter, const QRectF& rect, const QColor& colour) {
    const qreal radius = rect.height() / 2;
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radius, radius);
}

}  // namespace

CapsuleBar::CapsuleBar(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

void CapsuleBar::setFill(double fillPercent, const QColor& colour) {
    const double fill = std::clamp(fillPercent, 0.0, 100.0);
    if (fill == fillPercent_ && colour == fillColour_) return;
    fillPercent_ = fill;
    fillColour_ = colour;
    update();
}

qreal CapsuleBar::fillWidth() const {
    const qreal full = width();
    return std::min(full, std::max(full * fillPercent_ / 100.0, static_cast<qreal>(kHeight)));
}

QSize CapsuleBar::sizeHint() const { return {100, kHeight}; }
QSize CapsuleBar::minimumSizeHint() const { return {kHeight, kHeight}; }

void CapsuleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF strip(0, 0, width(), height());
    paintCapsule(painter, strip, Theme::primaryAt(palette(), 0.12));
    paintCapsule(painter, QRectF(0, 0, fillWidth(), height()), fillColour_);
}

}  // namespace tarvenix::ui
