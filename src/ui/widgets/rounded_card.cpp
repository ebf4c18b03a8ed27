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

void RoundedCard::paintEvent(QPaintEvent* event) {
    const QColor fill = Theme::textBackground(palette(), 0.7);
    const QColor line = Theme::primaryAt(palette(), 0.06);
    QPainter painter(this);
    shape_.draw(painter, *this, *event, (quint64{fill.rgba()} << 32) | line.rgba(),
                [&](QPainter& shape) {
                    shape.setRenderHint(QPainter::Antialiasing);
                    const QRectF box(rect());
                    shape.setPen(Qt::NoPen);
                    shape.setBrush(fill);
                    shape.drawRoundedRect(box, kRadius, kRadius);
                    // The outline is inset by half its width so that it stays inside the box.
                    constexpr qreal kStroke = 1;
                    shape.setPen(QPen(line, kStroke));
                    shape.setBrush(Qt::NoBrush);
                    const QRectF outline =
                        box.adjusted(kStroke / 2, kStroke / 2, -kStroke / 2, -kStroke / 2);
                    shape.drawRoundedRect(outline, kRadius - kStroke / 2, kRadius - kStroke / 2);
                });
}

}  // namespace tarvenix::ui
