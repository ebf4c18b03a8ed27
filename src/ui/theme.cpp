#include "ui/theme.h"

#include <QApplication>
#include <QLabel>

namespace tarvenix::ui::theme {
namespace {

// Weaker emphasis keeps the text colour's hue and lowers its opacity, so it adapts to any palette.
constexpr qreal kSecondaryOpacity = 0.62;
constexpr qreal kTertiaryOpacity = 0.42;

QColor withAlpha(QColor colour, qreal opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

}  // namespace

QColor primary(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Text); }
QColor secondary(const QPalette& palette) { return withAlpha(primary(palette), kSecondaryOpacity); }
QColor tertiary(const QPalette& palette) { return withAlpha(primary(palette), kTertiaryOpacity); }
QColor primaryAt(const QPalette& palette, qreal opacity) { return withAlpha(primary(palette), opacity); }

QColor textBackground(const QPalette& palette, qreal opacity) {
    return withAlpha(palette.color(QPalette::Active, QPalette::Base), opacity);
}

QColor windowBackground(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window);
}

QFont font(int pixelSize, QFont::Weight weight) {
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont callout() { return font(12); }
QFont caption() { return font(11); }
QFont caption2() { return font(10); }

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

}  // namespace tarvenix::ui::theme
