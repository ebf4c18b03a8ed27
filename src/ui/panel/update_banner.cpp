#include "ui/panel/update_banner.h"

#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/icon_view.h"

namespace tarvenix::ui {
namespace {
constexpr qreal kRadius = 10;
}  // namespace

UpdateBanner::UpdateBanner(const UpdateInfo& update, std::function<void(const std::string&)> open,
                           QWidget* parent)
    : PanelButton(parent), open_(std::move(open)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(QStringLiteral("Haz clic para descargar"));

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(8);
    const QFont headlineFont = Theme::font(13, QFont::DemiBold);
    // The icon has no size of its own: it follows the headline's text size.
    auto* icon = new IconView(IconNames::arrowDownCircleFill, Qt::white,
                              QFontMetrics(headlineFont).height(), this);
    line->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    headline_ = Theme::plainLabel(QString(), headlineFont, Qt::white, this);
    QColor hintColour(Qt::white);
    hintColour.setAlphaF(0.85f);
    hint_ = Theme::plainLabel(QStringLiteral("Haz clic para descargar"), Theme::caption(),
                              hintColour, this);
    for (QLabel* label : {headline_, hint_}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    line->addLayout(texts);
    line->addStretch(1);

    connect(this, &QAbstractButton::clicked, this, [this] {
        if (open_) {
            open_(url_);
        }
    });
    setUpdate(update);
}

void UpdateBanner::setUpdate(const UpdateInfo& update) {
    const QString headline = QStringLiteral("Nueva versión ") +
                             QString::fromStdString(update.version) + QStringLiteral(" disponible");
    headline_->setText(headline);
    setAccessibleName(headline);
    url_ = update.downloadURL;
}

QSize UpdateBanner::sizeHint() const { return layout()->sizeHint(); }
QSize UpdateBanner::minimumSizeHint() const { return layout()->minimumSize(); }

void UpdateBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? Theme::systemBlue.darker(115) : Theme::systemBlue);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    if (hasFocus()) {
        // White: the palette's highlight would vanish on the blue.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), kRadius - 2, kRadius - 2);
    }
}

}  // namespace tarvenix::ui
