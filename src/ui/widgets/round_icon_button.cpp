#include "ui/widgets/round_icon_button.h"

#include <utility>

#include <QPainter>

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/busy_indicator.h"

namespace tarvenix::ui {
namespace {
constexpr int kIconSize = 15;
constexpr int kSpinnerSize = 14;
}  // namespace

RoundIconButton::RoundIconButton(QString iconName, const QString& toolTip, QWidget* parent)
    : PanelButton(parent),
      iconName_(std::move(iconName)),
      spinner_(new BusyIndicator(kSpinnerSize, this)) {
    setFixedSize(kSize, kSize);
    setToolTip(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    spinner_->move((kSize - kSpinnerSize) / 2, (kSize - kSpinnerSize) / 2);
    spinner_->hide();
}

void RoundIconButton::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    spinner_->setVisible(busy);
    update();
}

QSize RoundIconButton::sizeHint() const { return {kSize, kSize}; }

void RoundIconButton::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Pressing darkens the circle a little; there is no other chrome.
    const QColor circle = Theme::primaryAt(palette(), isDown() ? 0.14 : 0.06);
    circle_.draw(painter, *this, *event, circle.rgba(), [&](QPainter& shape) {
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setPen(Qt::NoPen);
        shape.setBrush(circle);
        shape.drawEllipse(QRectF(0, 0, kSize, kSize));
    });
    painter.setRenderHint(QPainter::Antialiasing);
    if (!busy_) {
        const qreal offset = (kSize - kIconSize) / 2.0;
        paintTintedIcon(painter, iconName_, Theme::primary(palette()),
                        QRectF(offset, offset, kIconSize, kIconSize));
    }
    if (hasFocus())
        Theme::paintFocusRing(painter, QRectF(0, 0, kSize, kSize), kSize / 2.0, palette());
}

}  // namespace tarvenix::ui
