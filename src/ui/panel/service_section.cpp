#include "ui/panel/service_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "model/format_util.h"
#include "store/tray_status.h"
#include "ui/accessibility.h"
#include "ui/icons.h"
#include "ui/panel/limit_row_view.h"
#include "ui/theme.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/capsule_badge.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/inset_divider.h"
#include "ui/widgets/rounded_card.h"

namespace tarvenix::ui {
namespace {
constexpr int kCardPadding = 14;

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

ServiceSection::CardState ServiceSection::cardStateFor(const ServiceUsage& usage) {
    if (usage.error) return usage.stale && !usage.rows.empty() ? CardState::kept : CardState::error;
    if (!usage.rows.empty()) return CardState::rows;
    return usage.updatedAt ? CardState::empty : CardState::loading;
}

ServiceSection::ServiceSection(const QString& name, const QString& emoji, const ServiceUsage& usage,
                               Instant now, PercentMode mode, QWidget* parent)
    : QWidget(parent) {
    // Readers name the card's bars after it: both services have a five-hour session.
    setAccessibleName(name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    heading_ = new QHBoxLayout;
    heading_->setSpacing(6);
    auto* emojiLabel = new DecorationLabel(this);
    emojiLabel->setTextFormat(Qt::PlainText);
    emojiLabel->setText(emoji);
    emojiLabel->setFont(Theme::font(13));
    heading_->addWidget(emojiLabel);
    auto* title = Theme::plainLabel(name, Theme::font(15, QFont::DemiBold),
                                    Theme::secondary(palette()), this);
    // An account's name may make the header longer than the panel is wide.
    Theme::wrapText(title);
    heading_->addWidget(title, 1);
    column->addLayout(heading_);

    card_ = new RoundedCard(this);
    column->addWidget(card_);
    setUsage(usage, now, mode);
}

ServiceSection::Shape ServiceSection::shapeOf(const ServiceUsage& usage) {
    const CardState state = cardStateFor(usage);
    const bool withRows = state == CardState::rows || state == CardState::kept;
    return Shape{state, withRows ? usage.rows.size() : 0, withRows && usage.updatedAt.has_value()};
}

void ServiceSection::setUsage(const ServiceUsage& usage, Instant now, PercentMode mode) {
    if (usage.planBadge && !badge_) {
        badge_ = new CapsuleBadge(QString(), this);
        heading_->addWidget(badge_);
        badge_->show();
    } else if (!usage.planBadge && badge_) {
        delete badge_;
        badge_ = nullptr;
    }
    if (badge_) badge_->setText(QString::fromStdString(*usage.planBadge));

    const Shape shape = shapeOf(usage);
    if (!shape_ || *shape_ != shape) {
        // Another kind of content: the card is filled afresh.
        while (QLayoutItem* item = card_->column()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        rows_.clear();
        text_ = nullptr;
        updated_ = nullptr;
        shape_ = shape;
        switch (shape.state) {
            case CardState::error:
                fillError();
                break;
            case CardState::kept:
                fillError();
                card_->column()->addWidget(new InsetDivider(card_));
                fillRows(usage, now, mode);
                break;
            case CardState::rows:
                fillRows(usage, now, mode);
                break;
            case CardState::empty:
                fillEmpty();
                break;
            case CardState::loading:
                fillLoading();
                break;
        }
        // A card already on screen shows what it was given at once, not on a later turn.
        for (int i = 0; i < card_->column()->count(); ++i) {
            if (QWidget* made = card_->column()->itemAt(i)->widget()) made->show();
        }
    }
    // The same widgets take the new values.
    if (text_) text_->setText(QString::fromStdString(*usage.error));
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setRow(usage.rows[i], now, mode);
    if (updated_) {
        updated_->setText(QStringLiteral("Actualizado ") +
                          QString::fromStdString(FormatUtil::ago(*usage.updatedAt, now)));
    }
}

void ServiceSection::fillError() {
    auto* box = new QWidget(card_);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    line->setSpacing(6);
    const QFont font = Theme::callout();
    // The icon sits on the first line of text, however many lines the message wraps onto.
    const int iconSize = QFontMetrics(font).ascent();
    auto* icon = new IconView(IconNames::warningTriangle, Theme::systemOrange, iconSize, box);
    text_ = Theme::plainLabel(QString(), font, Theme::warningText(palette()), box);
    Theme::wrapText(text_);
    text_->setObjectName(QStringLiteral("error"));
    const int iconOffset = (QFontMetrics(font).height() - iconSize) / 2;
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, iconOffset, 0, 0);
    iconColumn->addWidget(icon);
    iconColumn->addStretch(1);
    line->addLayout(iconColumn);
    line->addWidget(text_, 1);
    card_->column()->addWidget(box);
}

void ServiceSection::fillRows(const ServiceUsage& usage, Instant now, PercentMode mode) {
    bool first = true;
    for (const LimitRow& row : usage.rows) {
        if (!first) {
            card_->column()->addWidget(new InsetDivider(card_));
        }
        first = false;
        rows_.push_back(new LimitRowView(row, now, mode, card_));
        card_->column()->addWidget(rows_.back());
    }
    if (usage.updatedAt) {
        card_->column()->addWidget(new InsetDivider(card_));
        updated_ =
            Theme::plainLabel(QString(), Theme::caption(), Theme::tertiary(palette()), card_);
        updated_->setObjectName(QStringLiteral("updated"));
        updated_->setContentsMargins(kCardPadding, 10, kCardPadding, 10);
        card_->column()->addWidget(updated_);
    }
}

void ServiceSection::fillEmpty() {
    auto* text = Theme::plainLabel(fromView(TrayStatus::kNoLimits), Theme::caption(),
                                   Theme::secondary(palette()), card_);
    text->setObjectName(QStringLiteral("empty"));
    text->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    card_->column()->addWidget(text);
}

void ServiceSection::fillLoading() {
    auto* box = new QWidget(card_);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    line->setSpacing(8);
    line->addWidget(new BusyIndicator(14, box), 0, Qt::AlignVCenter);
    auto* text = Theme::plainLabel(fromView(TrayStatus::kLoading), Theme::callout(),
                                   Theme::secondary(palette()), box);
    text->setObjectName(QStringLiteral("loading"));
    line->addWidget(text, 0, Qt::AlignVCenter);
    line->addStretch(1);
    card_->column()->addWidget(box);
}

}  // namespace tarvenix::ui
