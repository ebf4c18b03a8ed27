#include "ui/service_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "model/format_util.h"
#include "ui/accessibility.h"
#include "ui/busy_indicator.h"
#include "ui/capsule_badge.h"
#include "ui/icon_view.h"
#include "ui/icons.h"
#include "ui/inset_divider.h"
#include "ui/limit_row_view.h"
#include "ui/rounded_card.h"
#include "ui/theme.h"

namespace tarvenix::ui {
namespace {
constexpr int kCardPadding = 14;
}  // namespace

ServiceSection::CardState ServiceSection::cardStateFor(const ServiceUsage& usage) {
    if (usage.error) {
        return CardState::error;
    }
    return usage.rows.empty() ? CardState::loading : CardState::rows;
}

ServiceSection::ServiceSection(const QString& name, const QString& emoji, const ServiceUsage& usage,
                               Instant now, PercentMode mode, QWidget* parent)
    : QWidget(parent), state_(cardStateFor(usage)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* emojiLabel = new DecorationLabel(this);
    emojiLabel->setTextFormat(Qt::PlainText);
    emojiLabel->setText(emoji);
    emojiLabel->setFont(Theme::font(13));
    heading->addWidget(emojiLabel);
    heading->addWidget(Theme::plainLabel(name, Theme::font(15, QFont::DemiBold),
                                         Theme::secondary(palette()), this));
    heading->addStretch(1);
    if (usage.planBadge) {
        badge_ = new CapsuleBadge(QString::fromStdString(*usage.planBadge), this);
        heading->addWidget(badge_);
    }
    column->addLayout(heading);

    card_ = new RoundedCard(this);
    column->addWidget(card_);
    switch (state_) {
        case CardState::error:
            fillError(*usage.error);
            break;
        case CardState::rows:
            fillRows(usage, now, mode);
            break;
        case CardState::loading:
            fillLoading();
            break;
    }
}

void ServiceSection::fillError(const std::string& error) {
    auto* box = new QWidget(card_);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    line->setSpacing(6);
    const QFont font = Theme::callout();
    // The icon sits on the first line of text, however many lines the message wraps onto.
    const int iconSize = QFontMetrics(font).ascent();
    auto* icon = new IconView(IconNames::warningTriangle, Theme::systemOrange, iconSize, box);
    auto* text =
        Theme::plainLabel(QString::fromStdString(error), font, Theme::warningText(palette()), box);
    Theme::wrapText(text);
    text->setObjectName(QStringLiteral("error"));
    const int iconOffset = (QFontMetrics(font).height() - iconSize) / 2;
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, iconOffset, 0, 0);
    iconColumn->addWidget(icon);
    iconColumn->addStretch(1);
    line->addLayout(iconColumn);
    line->addWidget(text, 1);
    card_->column()->addWidget(box);
}

void ServiceSection::fillRows(const ServiceUsage& usage, Instant now, PercentMode mode) {
    bool first = true;
    for (const LimitRow& row : usage.rows) {
        if (!first) {
            card_->column()->addWidget(new InsetDivider(card_));
        }
        first = false;
        card_->column()->addWidget(new LimitRowView(row, now, mode, card_));
    }
    if (usage.updatedAt) {
        card_->column()->addWidget(new InsetDivider(card_));
        auto* updated =
            Theme::plainLabel(QStringLiteral("Actualizado ") +
                                  QString::fromStdString(FormatUtil::ago(*usage.updatedAt, now)),
                              Theme::caption(), Theme::tertiary(palette()), card_);
        updated->setObjectName(QStringLiteral("updated"));
        updated->setContentsMargins(kCardPadding, 10, kCardPadding, 10);
        card_->column()->addWidget(updated);
    }
}

void ServiceSection::fillLoading() {
    auto* box = new QWidget(card_);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    line->setSpacing(8);
    line->addWidget(new BusyIndicator(14, box), 0, Qt::AlignVCenter);
    auto* text = Theme::plainLabel(QStringLiteral("Cargando\u2026"), Theme::callout(),
                                   Theme::secondary(palette()), box);
    text->setObjectName(QStringLiteral("loading"));
    line->addWidget(text, 0, Qt::AlignVCenter);
    line->addStretch(1);
    card_->column()->addWidget(box);
}

}  // namespace tarvenix::ui
