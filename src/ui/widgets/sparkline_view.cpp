#include "ui/widgets/sparkline_view.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "model/format_util.h"
#include "model/number_text.h"
#include "notify/limit_pace.h"

namespace tarvenix::ui {
namespace {

// Room for the line's width at the top and bottom, so 0 % and 100 % are not cut.
constexpr qreal kInset = 1.5;

QString wholePercent(double used) {
    const long long shown = std::llround(std::clamp(used, 0.0, 100.0));
    return QString::fromStdString(NumberText::decimal(shown)) + QStringLiteral(" %");
}

}  // namespace

SparklineView::SparklineView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    setAccessibleName(QStringLiteral("Historial de uso"));
}

QString SparklineView::description(const std::vector<UsagePoint>& points) {
    if (points.size() < 2) return {};
    return QStringLiteral("Uso en esta ventana: de ") + wholePercent(points.front().usedPercent) +
           QStringLiteral(" a ") + wholePercent(points.back().usedPercent) +
           QStringLiteral(" en ") +
           QString::fromStdString(FormatUtil::countdown(points.back().at, points.front().at));
}

std::vector<QPoint> SparklineView::picture() const {
    // In quarter pixels: a move the eye cannot see is no reason to paint again.
    std::vector<QPoint> drawn;
    if (!hasSeries()) return drawn;
    auto quarter = [](QPointF point) { return (point * 4).toPoint(); };
    for (const QPointF& point : linePoints()) drawn.push_back(quarter(point));
    if (auto end = projectionEnd()) drawn.push_back(quarter(*end));
    return drawn;
}

void SparklineView::setRow(const LimitRow& row, Instant now, const QColor& colour) {
    const std::vector<QPoint> before = picture();
    const QColor colourBefore = colour_;
    place(row, now, colour);
    if (picture() != before || colour_ != colourBefore) update();
    const QString description = SparklineView::description(points_);
    if (description != accessibleDescription()) setAccessibleDescription(description);
}

void SparklineView::place(const LimitRow& row, Instant now, const QColor& colour) {
    points_ = row.history;
    colour_ = colour;
    projected_.reset();
    if (!hasSeries()) return;
    const UsagePoint& last = points_.back();
    const bool windowKnown = row.resetsAt && row.windowSeconds && *row.windowSeconds > 0;
    start_ = windowKnown ? std::min(points_.front().at, *row.resetsAt - *row.windowSeconds)
                         : points_.front().at;
    end_ = std::max(now, last.at);
    const Projection::Outlook outlook = LimitPace::outlook(row, now);
    if (outlook.exhaustsAt) {
        projected_ = UsagePoint{*outlook.exhaustsAt, 100};
    } else if (outlook.leftAtReset && row.resetsAt) {
        projected_ = UsagePoint{*row.resetsAt, 100 - *outlook.leftAtReset};
    }
    if (projected_) end_ = std::max(end_, projected_->at);
}

QPointF SparklineView::place(Instant at, double usedPercent) const {
    const double span = end_ - start_;
    const qreal x = span > 0 ? (at - start_) / span * width() : 0;
    const qreal usable = height() - 2 * kInset;
    const qreal y = kInset + usable * (1 - std::clamp(usedPercent, 0.0, 100.0) / 100);
    return {std::clamp<qreal>(x, 0, width()), y};
}

std::vector<QPointF> SparklineView::linePoints() const {
    // A week of 5-minute samples is some 2000 points on 300 pixels: one per half pixel is all
    // the eye can tell apart, and the last is always kept.
    std::vector<QPointF> placed;
    for (const UsagePoint& point : points_) {
        const QPointF next = place(point.at, point.usedPercent);
        if (placed.size() >= 2 && next.x() - placed[placed.size() - 2].x() < 0.5)
            placed.back() = next;
        else
            placed.push_back(next);
    }
    return placed;
}

std::optional<QPointF> SparklineView::projectionEnd() const {
    if (!hasSeries() || !projected_) return std::nullopt;
    return place(projected_->at, projected_->usedPercent);
}

QSize SparklineView::sizeHint() const { return {100, kHeight}; }
QSize SparklineView::minimumSizeHint() const { return {kHeight, kHeight}; }

void SparklineView::paintEvent(QPaintEvent*) {
    if (!hasSeries()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<QPointF> placed = linePoints();

    QPainterPath line(placed.front());
    for (std::size_t i = 1; i < placed.size(); ++i) line.lineTo(placed[i]);
    QPainterPath area = line;
    area.lineTo(placed.back().x(), height() - kInset);
    area.lineTo(placed.front().x(), height() - kInset);
    area.closeSubpath();
    QColor fill = colour_;
    fill.setAlphaF(0.15F);
    painter.fillPath(area, fill);

    QPen pen(colour_, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(line, pen);

    if (auto end = projectionEnd()) {
        QPen dashed(colour_, 1.2);
        dashed.setDashPattern({3, 3});
        painter.setPen(dashed);
        painter.drawLine(placed.back(), *end);
    }
}

}  // namespace tarvenix::ui
