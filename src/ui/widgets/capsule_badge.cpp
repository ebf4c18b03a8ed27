#include "ui/widgets/capsule_badge.h"

#include <QPainter>

#include "ui/theme.h"

namespace tarvenix::ui {

CapsuleBadge::CapsuleBadge(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(Theme::font(11, QFont::Medium));
    Theme::setTextColour(this, Theme::secondary(palette()));
    setContentsMargins(8, 3, 8, 3);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleBadge::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::primaryAt(palette(), 0.07));
        const QRectF capsule(rect());
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
    QLabel::paintEvent(event);
}

}  // namespace tarvenix::ui
