#include "ui/tray/tray_icon_image.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Resources of a static library are registered by hand; the macro must stay outside namespaces.
static void initTrayIconResources() { Q_INIT_RESOURCE(tray_icons); }

namespace tarvenix::ui {

QByteArray trayGaugeSvg() {
    initTrayIconResources();
    QFile file(QStringLiteral(":/tarvenix/tray/tarvenix-symbolic.svg"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray trayGaugeSvg(const QColor& colour) {
    QByteArray svg = trayGaugeSvg();
    svg.replace("fill=\"#bebebe\"", "fill=\"" + colour.name().toLatin1() + "\"");
    return svg;
}

QIcon applicationIcon() {
    initTrayIconResources();
    return QIcon(QStringLiteral(":/tarvenix/tray/tarvenix.svg"));
}

QImage trayGaugeImage(int size, const QColor& colour) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(trayGaugeSvg());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

QIcon trayGaugeIcon(const QColor& colour) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(trayGaugeImage(size, colour)));
    return icon;
}

}  // namespace tarvenix::ui
