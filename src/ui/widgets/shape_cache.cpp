#include "ui/widgets/shape_cache.h"

#include <algorithm>
#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace tarvenix::ui {

void ShapeCache::draw(QPainter& painter, const QWidget& widget, const QPaintEvent& event,
                      quint64 key, const std::function<void(QPainter&)>& paint) {
    // The painter may be drawing the widget into a larger picture: its whole transform says how
    // many pixels one of the widget's covers.
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = std::max(1.0, std::hypot(toDevice.m11(), toDevice.m12()));
    if (pixmap_.isNull() || size_ != widget.size() || ratio_ != ratio || key_ != key) {
        size_ = widget.size();
        ratio_ = ratio;
        key_ = key;
        pixmap_ = QPixmap(size_ * ratio);
        pixmap_.setDevicePixelRatio(ratio);
        pixmap_.fill(Qt::transparent);
        QPainter onPixmap(&pixmap_);
        paint(onPixmap);
    }
    for (const QRect& rect : event.region()) {
        painter.save();
        painter.setClipRect(rect);
        painter.drawPixmap(rect, pixmap_,
                           QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
        painter.restore();
    }
}

}  // namespace tarvenix::ui
