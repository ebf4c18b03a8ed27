#pragma once

#include <functional>

#include <QPixmap>
#include <QSize>
#include <QtGlobal>

class QPainter;
class QPaintEvent;
class QWidget;

namespace tarvenix::ui {

// A widget's painted shape kept in a pixmap and copied back rect by rect. Qt's raster engine
// hands an antialiased fill that covers more than a few dozen lines to its own thread pool, whose
// threads end after 30 s idle: filled afresh at every repaint, a card or a round button started a
// thread each time a label on it changed. A copy clipped to one rect at a time is a plain blit.
class ShapeCache {
  public:
    // Draws what `paint` draws over the whole widget, into the parts of it `event` repaints. The
    // pixmap is drawn again only for another size, pixel ratio or `key` (what the shape's
    // colours and state come to).
    void draw(QPainter& painter, const QWidget& widget, const QPaintEvent& event, quint64 key,
              const std::function<void(QPainter&)>& paint);

  private:
    QPixmap pixmap_;
    QSize size_;
    qreal ratio_ = 0;
    quint64 key_ = 0;
};

}  // namespace tarvenix::ui
