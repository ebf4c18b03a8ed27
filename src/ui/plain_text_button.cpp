#include "ui/plain_text_button.h"

#include <QPainter>

namespace tarvenix::ui {

PlainTextButton::PlainTextButton(const QString& text, const QFont& font, const QColor& colour,
                                 QWidget* parent)
    : QAbstractButton(parent), colour_(colour) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainTextButton::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

QSize PlainTextButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

void PlainTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor colour = colour_;
    if (isDown()) {
        colour.setAlphaF(colour.alphaF() * 0.6f);
    }
    painter.setPen(colour);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace tarvenix::ui
