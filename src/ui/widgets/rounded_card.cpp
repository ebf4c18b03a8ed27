#include "ui/widgets/rounded_card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace tarvenix::ui {

RoundedCard::RoundedCard(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void RoundedCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::textBackground(palette(), 0.7));
    painter.drawRoundedRect(box, kRadius, kRadius);
    // The outline is inset by half its width so that it stays inside the box.
    constexpr qreal kStroke = 1;
    painter.setPen(QPen(Theme::primaryAt(palette(), 0.06), kStroke));
    painter.setBrush(Qt::NoBrush);
    const QRectF outline = box.adjusted(kStroke / 2, kStroke / 2, -kStroke / 2, -kStroke / 2);
    painter.drawRoundedRect(outline, kRadius - kStroke / 2, kRadius - kStroke / 2);
}

}  // namespace tarvenix::ui
