#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QLabel;
class QWidget;

namespace tarvenix::ui::theme {

// Fixed accent colours, the same in light and dark palettes.
inline const QColor systemRed{0xFF, 0x3B, 0x30};
inline const QColor systemOrange{0xFF, 0x95, 0x00};
inline const QColor systemBlue{0x00, 0x7A, 0xFF};
inline const QColor systemGreen{0x34, 0xC7, 0x59};

// The foreground hierarchy: the palette's text colour, then two weaker steps of it.
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
// The primary colour at `opacity` (0–1), for fills and hairlines.
QColor primaryAt(const QPalette& palette, qreal opacity);
// The colour behind editable text, at `opacity`.
QColor textBackground(const QPalette& palette, qreal opacity = 1.0);
QColor windowBackground(const QPalette& palette);

// The system font at a pixel size and weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
// Named text styles.
QFont callout();
QFont caption();
QFont caption2();

// A label for plain text (never rich text: record texts are shown verbatim) in a font and colour.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour,
                   QWidget* parent = nullptr);
// Lets the label wrap onto as many lines as it needs and take the width it is offered.
void wrapText(QLabel* label);
// The colour a label or other text widget draws its text in.
void setTextColour(QWidget* widget, const QColor& colour);
QColor textColour(const QWidget* widget);

}  // namespace tarvenix::ui::theme
