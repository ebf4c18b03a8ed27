#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace tarvenix::ui {

// The program's own monochrome icons, shipped as SVG resources and tinted at draw time.
namespace IconNames {
inline const QString gear = QStringLiteral("gear");
inline const QString arrowClockwise = QStringLiteral("arrow-clockwise");
inline const QString arrowDownCircleFill = QStringLiteral("arrow-down-circle-fill");
inline const QString warningTriangle = QStringLiteral("warning-triangle");
inline const QString arrowsCirclepath = QStringLiteral("arrows-circlepath");
inline const QString gauge = QStringLiteral("gauge");
inline const QString infoCircle = QStringLiteral("info-circle");
inline const QString checkmarkCircleFill = QStringLiteral("checkmark-circle-fill");
inline const QString xmarkCircle = QStringLiteral("xmark-circle");
}  // namespace IconNames

// The icon `name` drawn `size` logical pixels square in one colour. A null pixmap for an
// unknown name. `devicePixelRatio` > 1 gives a sharp pixmap for scaled painting.
QPixmap tintedIcon(const QString& name, const QColor& colour, int size,
                   qreal devicePixelRatio = 1.0);

// Paints the icon into `target` (logical coordinates) at the painter's own resolution.
void paintTintedIcon(QPainter& painter, const QString& name, const QColor& colour,
                     const QRectF& target);

// The gauge with its needle, as the tray shows it, at the usual tray sizes.
QIcon gaugeIcon(const QColor& colour);

}  // namespace tarvenix::ui
