#include "ui/widgets/busy_indicator.h"

#include <QPainter>
#include <QTimer>

#include "ui/theme.h"

namespace tarvenix::ui {
namespace {
constexpr int kSpokes = 8;
constexpr int kStepMilliseconds = 100;
}  // namespace

BusyIndicator::BusyIndicator(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), timer_(new QTimer(this)) {
    setFixedSize(diameter_, diameter_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(kStepMilliseconds);
    connect(timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % kSpokes;
        update();
    });
}

QSize BusyIndicator::sizeHint() const { return {diameter_, diameter_}; }

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = diameter_ / 2.0;
    const qreal spokeWidth = qMax(1.5, diameter_ / 8.0);
    painter.translate(radius, radius);
    QPen pen(QBrush(), spokeWidth, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the phase is the darkest; the ones behind it fade out.
        const int age = (phase_ - i + kSpokes) % kSpokes;
        QColor colour = Theme::primary(palette());
        colour.setAlphaF(static_cast<float>(0.85 - age * 0.09));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / kSpokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + spokeWidth / 2));
        painter.restore();
    }
}

}  // namespace tarvenix::ui
