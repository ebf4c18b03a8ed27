#include "ui/panel/limit_row_view.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "model/format_util.h"
#include "model/number_text.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/capsule_bar.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/sparkline_view.h"

namespace tarvenix::ui {
namespace {

constexpr double kCriticalLeft = 10;
constexpr double kLowLeft = 25;

}  // namespace

double LimitRowView::fillPercent(const LimitRow& row, PercentMode mode) {
    const double left = leftPercent(row);
    return mode == PercentMode::used ? 100.0 - left : left;
}

QString LimitRowView::percentText(const LimitRow& row, PercentMode mode) {
    const long long shown = PercentModes::valueFromLeftPercent(mode, leftPercent(row));
    return QString::fromStdString(NumberText::decimal(shown)) + QStringLiteral(" % ") +
           (mode == PercentMode::used ? QStringLiteral("usado") : QStringLiteral("restante"));
}

QColor LimitRowView::percentColour(const LimitRow& row, const QColor& primary) {
    return leftPercent(row) <= kCriticalLeft ? Theme::errorText(QApplication::palette()) : primary;
}

QColor LimitRowView::barColour(const LimitRow& row) {
    const double left = leftPercent(row);
    if (left <= kCriticalLeft) {
        return Theme::systemRed;
    }
    return left <= kLowLeft ? Theme::systemOrange : Theme::systemBlue;
}

LimitRowView::LimitRowView(const LimitRow& row, Instant now, PercentMode mode, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 11, 14, 11);
    column->setSpacing(6);

    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    title_ =
        Theme::plainLabel(QString(), Theme::font(14, QFont::DemiBold), Theme::primary(palette()));
    Theme::wrapText(title_);
    percent_ =
        Theme::plainLabel(QString(), Theme::font(13, QFont::DemiBold), Theme::primary(palette()));
    percent_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The percentage sits on the baseline of the title's first line, however the title wraps.
    const int baselineGap =
        QFontMetrics(title_->font()).ascent() - QFontMetrics(percent_->font()).ascent();
    percent_->setContentsMargins(0, std::max(0, baselineGap), 0, 0);
    titleLine->addWidget(title_, 1, Qt::AlignTop);
    titleLine->addWidget(percent_, 0, Qt::AlignTop | Qt::AlignRight);
    column->addLayout(titleLine);

    bar_ = new CapsuleBar(this);
    column->addWidget(bar_);
    sparkline_ = new SparklineView(this);
    column->addWidget(sparkline_);

    resetLine_ = new QWidget(this);
    auto* resetRow = new QHBoxLayout(resetLine_);
    resetRow->setContentsMargins(0, 0, 0, 0);
    resetRow->setSpacing(4);
    resetIcon_ = new IconView(IconNames::arrowsCirclepath, Theme::tertiary(palette()), 11);
    reset_ = Theme::plainLabel(QString(), Theme::caption(), Theme::secondary(palette()));
    detail_ = Theme::plainLabel(QString(), Theme::caption(), Theme::secondary(palette()));
    Theme::wrapText(detail_);
    resetRow->addWidget(resetIcon_, 0, Qt::AlignVCenter);
    resetRow->addWidget(reset_, 0, Qt::AlignVCenter);
    resetRow->addWidget(detail_, 1, Qt::AlignVCenter);
    column->addWidget(resetLine_);
    setRow(row, now, mode);
}

void LimitRowView::setRow(const LimitRow& row, Instant now, PercentMode mode) {
    title_->setText(QString::fromStdString(row.title));
    percent_->setText(percentText(row, mode));
    Theme::setTextColour(percent_, percentColour(row, Theme::primary(palette())));
    bar_->setFill(fillPercent(row, mode), barColour(row));
    // Told to screen readers only when it reads otherwise.
    const QString barName = title_->text() + QStringLiteral(": ") + percent_->text();
    if (bar_->accessibleName() != barName) bar_->setAccessibleName(barName);
    sparkline_->setRow(row, now, barColour(row));
    sparkline_->setVisible(sparkline_->hasSeries());
    if (row.resetsAt) {
        reset_->setText(QStringLiteral("Se reinicia en ") +
                        QString::fromStdString(FormatUtil::countdown(*row.resetsAt, now)));
    }
    resetIcon_->setVisible(row.resetsAt.has_value());
    reset_->setVisible(row.resetsAt.has_value());
    detail_->setText(row.detail ? QString::fromStdString(*row.detail) : QString());
    detail_->setVisible(row.detail.has_value());
    // With neither a reset time nor a detail the line would be empty: it takes no room at all.
    resetLine_->setVisible(row.resetsAt || row.detail);
}

}  // namespace tarvenix::ui
