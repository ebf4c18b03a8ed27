#include "ui/theme.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPen>

namespace tarvenix::ui::Theme {
namespace {

// Weaker emphasis keeps the text colour's hue and lowers its opacity, so it adapts to any palette;
// both steps are made more opaque where that is needed to stay readable (4.5:1) as text on the
// window and the card.
constexpr qreal kSecondaryOpacity = 0.72;
constexpr qreal kTertiaryOpacity = 0.58;
// The sizes in the code are for a desktop font of this many points.
constexpr qreal kDefaultPointSize = 10;
constexpr qreal kCardOpacity = 0.7;

QColor withAlpha(QColor colour, qreal opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

qreal channel(qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

qreal luminance(const QColor& colour) {
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

QColor over(const QColor& top, const QColor& bottom) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

qreal contrastOn(const QColor& text, const QColor& background) {
    return contrast(over(text, background), background);
}

// The text colour at `opacity`, or as much more opaque as it takes to stay readable on the
// window and the card: a palette whose text is not black or white (GTK's Adwaita) leaves less
// room to weaken it.
QColor weakerStep(const QPalette& palette, qreal opacity) {
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor window = windowBackground(palette);
    const QColor card = cardBackground(palette);
    QColor colour = withAlpha(text, opacity);
    while (colour.alphaF() < text.alphaF() &&
           std::min(contrastOn(colour, window), contrastOn(colour, card)) < kReadableContrast)
        colour.setAlphaF(std::min(text.alphaF(), colour.alphaF() + 0.01f));
    return colour;
}

}  // namespace

qreal contrast(const QColor& a, const QColor& b) {
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor cardBackground(const QPalette& palette) {
    return over(textBackground(palette, kCardOpacity), windowBackground(palette));
}

QColor readableText(const QColor& accent, const QPalette& palette) {
    const QColor window = windowBackground(palette);
    const QColor card = cardBackground(palette);
    const bool lightBackground = luminance(window) > 0.18;
    QColor colour = accent;
    // Small steps keep the hue; black or white is reached long before the loop ends.
    for (int step = 0; step < 100; ++step) {
        if (std::min(contrast(colour, window), contrast(colour, card)) >= kReadableContrast) break;
        colour = lightBackground ? colour.darker(104) : colour.lighter(104);
    }
    return colour;
}

QColor warningText(const QPalette& palette) { return readableText(systemOrange, palette); }
QColor errorText(const QPalette& palette) { return readableText(systemRed, palette); }

QColor primary(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Text); }
QColor secondary(const QPalette& palette) { return weakerStep(palette, kSecondaryOpacity); }
QColor tertiary(const QPalette& palette) { return weakerStep(palette, kTertiaryOpacity); }
QColor primaryAt(const QPalette& palette, qreal opacity) {
    return withAlpha(primary(palette), opacity);
}

QColor textBackground(const QPalette& palette, qreal opacity) {
    return withAlpha(palette.color(QPalette::Active, QPalette::Base), opacity);
}

QColor windowBackground(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window);
}

qreal fontScale() {
    const qreal points = QApplication::font().pointSizeF();
    // A desktop font below the default leaves the sizes as given: the panel's width is fixed.
    return points > kDefaultPointSize ? points / kDefaultPointSize : 1.0;
}

QFont font(int pixelSize, QFont::Weight weight) {
    QFont f = QApplication::font();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize * fontScale()))));
    f.setWeight(weight);
    return f;
}

QFont callout() { return font(12); }
QFont caption() { return font(11); }
QFont caption2() { return font(10); }

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.color(QPalette::Active, QPalette::Highlight), 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

void wrapText(QLabel* label) {
    // The size policy is set first: replacing it after word wrap would drop height-for-width.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label->setWordWrap(true);
}

// Text is left alone: it stays the primary colour the painted pieces derive their tints from.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

QColor textColour(const QWidget* widget) {
    return widget->palette().color(QPalette::Active, QPalette::WindowText);
}

}  // namespace tarvenix::ui::Theme
