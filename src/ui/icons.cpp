#include "ui/icons.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>

// The resources live in a static library; without this the linker may drop them.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace tarvenix::ui {
namespace {

QString resourcePath(const QString& name) {
    return QStringLiteral(":/tarvenix/icons/") + name + QStringLiteral(".svg");
}

// The SVG drawn in black into a transparent image, then every drawn pixel recoloured.
QImage tintedImage(const QString& name, const QColor& colour, QSize pixels) {
    static const bool resourcesReady = (initIconResources(), true);
    (void)resourcesReady;
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid() || pixels.isEmpty()) {
        return {};
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    painter.end();
    return image;
}

}  // namespace

QPixmap tintedIcon(const QString& name, const QColor& colour, int size, qreal devicePixelRatio) {
    const int pixels = static_cast<int>(std::lround(size * devicePixelRatio));
    QImage image = tintedImage(name, colour, QSize(pixels, pixels));
    if (image.isNull()) {
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void paintTintedIcon(QPainter& painter, const QString& name, const QColor& colour,
                     const QRectF& target) {
    // The painter's device may be a widget being rendered into a larger image: its full transform
    // says how many pixels one logical pixel covers.
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = std::max(1.0, std::max(std::hypot(toDevice.m11(), toDevice.m12()),
                                               std::hypot(toDevice.m21(), toDevice.m22())));
    const QSize pixels(static_cast<int>(std::ceil(target.width() * ratio)),
                       static_cast<int>(std::ceil(target.height() * ratio)));
    const QImage image = tintedImage(name, colour, pixels);
    if (!image.isNull()) {
        painter.drawImage(target, image);
    }
}

QIcon gaugeIcon(const QColor& colour) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(tintedIcon(IconNames::gauge, colour, size));
    }
    return icon;
}

}  // namespace tarvenix::ui
