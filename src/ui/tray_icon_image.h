#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

namespace tarvenix::ui {

// The monochrome gauge the tray shows, as the SVG the desktop's icon themes use.
QByteArray trayGaugeSvg();
// The same gauge drawn `size` pixels square.
QImage trayGaugeImage(int size);
// The gauge at the usual tray sizes.
QIcon trayGaugeIcon();

}  // namespace tarvenix::ui
