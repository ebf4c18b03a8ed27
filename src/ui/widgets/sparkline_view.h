#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include "model/instant.h"
#include "model/service_usage.h"
#include "model/usage_point.h"

namespace tarvenix::ui {

// A limit's used percent through its current window, under the row's bar: a line from the
// window's start (or its first sample) to now, and the projection as a dashed line to where the
// limit runs out or to the reset. Has something to draw with at least two samples.
class SparklineView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 22;

    explicit SparklineView(QWidget* parent = nullptr);

    void setRow(const LimitRow& row, Instant now, const QColor& colour);
    bool hasSeries() const { return points_.size() >= 2; }

    // "Uso en esta ventana: de 10 % a 63 % en 2h 10m"; empty with fewer than two points.
    static QString description(const std::vector<UsagePoint>& points);

    // The drawn line's points and the projection's end, in widget coordinates.
    std::vector<QPointF> linePoints() const;
    std::optional<QPointF> projectionEnd() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Takes the row's series and the span it is drawn over.
    void place(const LimitRow& row, Instant now, const QColor& colour);
    QPointF place(Instant at, double usedPercent) const;
    // What paintEvent would draw, to tell whether it must draw again.
    std::vector<QPoint> picture() const;

    std::vector<UsagePoint> points_;
    std::optional<UsagePoint> projected_;  // the dashed line's far end
    Instant start_ = 0;
    Instant end_ = 0;
    QColor colour_;
};

}  // namespace tarvenix::ui
