#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>

namespace tarvenix::ui {

// The monochrome gauge the tray shows, as the SVG the desktop's icon themes use.
QByteArray trayGaugeSvg();
// The same gauge drawn `size` pixels square in one colour. Hosts that draw the pictures as
// given get the desktop's text colour, which trays usually follow.
QImage trayGaugeImage(int size, const QColor& colour);
// The gauge at the usual tray sizes.
QIcon trayGaugeIcon(const QColor& colour);
// The gauge SVG in one colour, for hosts that read the icon from a file.
QByteArray trayGaugeSvg(const QColor& colour);
// The program's own coloured icon, which every window carries.
QIcon applicationIcon();

}  // namespace tarvenix::ui
