#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QLabel;
class QPainter;
class QWidget;

namespace tarvenix::ui::Theme {

// Fixed accent colours, the same in light and dark palettes.
inline const QColor systemRed{0xFF, 0x3B, 0x30};
inline const QColor systemOrange{0xFF, 0x95, 0x00};
inline const QColor systemBlue{0x00, 0x7A, 0xFF};
inline const QColor systemGreen{0x34, 0xC7, 0x59};

// The smallest contrast readable text keeps against its background.
inline constexpr qreal kReadableContrast = 4.5;
// The contrast ratio of two opaque colours, from 1 to 21.
qreal contrast(const QColor& a, const QColor& b);
// `accent` for text: as given where it is readable on the panel's window and card
// backgrounds, else made darker (light backgrounds) or lighter (dark ones) until it is. Bars,
// dots and icons keep the accent itself.
QColor readableText(const QColor& accent, const QPalette& palette);
QColor warningText(const QPalette& palette);  // the orange of warnings, as text
QColor errorText(const QPalette& palette);    // the red of a limit nearly used up, as text
// The card's fill over the window, as the eye sees it.
QColor cardBackground(const QPalette& palette);

// The foreground hierarchy: the palette's text colour, then two weaker steps of it.
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
// The primary colour at `opacity` (0–1), for fills and hairlines.
QColor primaryAt(const QPalette& palette, qreal opacity);
// The colour behind editable text, at `opacity`.
QColor textBackground(const QPalette& palette, qreal opacity = 1.0);
QColor windowBackground(const QPalette& palette);

// The system font at a size given for the default desktop font (13 pixels, 10 points), scaled
// with the desktop's own font so that a larger desktop font makes the panel's text larger.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
// How much larger the desktop's font is than the default one; 1 at the default.
qreal fontScale();
// Named text styles.
QFont callout();
QFont caption();
QFont caption2();

// The keyboard focus ring: a rounded outline in the palette's highlight, just inside `rect`.
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette);

// A label for plain text (never rich text: record texts are shown verbatim) in a font and colour.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour,
                   QWidget* parent = nullptr);
// Lets the label wrap onto as many lines as it needs and take the width it is offered.
void wrapText(QLabel* label);
// The colour a label or other text widget draws its text in.
void setTextColour(QWidget* widget, const QColor& colour);
QColor textColour(const QWidget* widget);

}  // namespace tarvenix::ui::Theme
