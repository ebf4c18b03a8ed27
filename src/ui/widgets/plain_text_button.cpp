#include "ui/widgets/plain_text_button.h"

#include <QPainter>

#include "ui/theme.h"

namespace tarvenix::ui {

namespace {
constexpr int kRingRoom = 3;
}  // namespace

PlainTextButton::PlainTextButton(const QString& text, const QFont& font, const QColor& colour,
                                 QWidget* parent)
    : PanelButton(parent), colour_(colour) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainTextButton::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

QSize PlainTextButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // A little room around the text for the focus ring.
    return {metrics.horizontalAdvance(text()) + 2 * kRingRoom, metrics.height() + kRingRoom};
}

void PlainTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor colour = colour_;
    if (isDown()) {
        colour.setAlphaF(colour.alphaF() * 0.6f);
    }
    painter.setPen(colour);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) Theme::paintFocusRing(painter, QRectF(rect()), 3, palette());
}

}  // namespace tarvenix::ui
