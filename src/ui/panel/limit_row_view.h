#pragma once

#include <QColor>
#include <QWidget>

#include "model/instant.h"
#include "model/percent_mode.h"
#include "model/service_usage.h"

class QLabel;

namespace tarvenix::ui {

class CapsuleBar;
class SparklineView;

// One limit: its title and percentage, a coloured bar, and the time left until it resets with an
// optional detail. What it shows is a pure function of the row, the current time and the percent
// mode.
class LimitRowView : public QWidget {
    Q_OBJECT
  public:
    LimitRowView(const LimitRow& row, Instant now, PercentMode mode, QWidget* parent = nullptr);

    // Shows another state of the row in the same widgets.
    void setRow(const LimitRow& row, Instant now, PercentMode mode);

    // The share of the bar to fill, 0 to 100: what is left in remaining mode, what is used in used
    // mode.
    static double fillPercent(const LimitRow& row, PercentMode mode);
    // "84 % restante", "16 % usado".
    static QString percentText(const LimitRow& row, PercentMode mode);
    // Red when at most 10 % is left, else the primary colour (given).
    static QColor percentColour(const LimitRow& row, const QColor& primary);
    // Red up to 10 % left, orange up to 25 %, blue above.
    static QColor barColour(const LimitRow& row);

    const QLabel* titleLabel() const { return title_; }
    const QLabel* percentLabel() const { return percent_; }
    const CapsuleBar* bar() const { return bar_; }
    // This window's history under the bar: hidden with fewer than two samples.
    const SparklineView* sparkline() const { return sparkline_; }
    // The reset line: absent widgets are hidden.
    const QWidget* resetIcon() const { return resetIcon_; }
    const QLabel* resetLabel() const { return reset_; }
    const QLabel* detailLabel() const { return detail_; }

  private:
    QLabel* title_;
    QLabel* percent_;
    CapsuleBar* bar_;
    SparklineView* sparkline_;
    QWidget* resetLine_;
    QWidget* resetIcon_;
    QLabel* reset_;
    QLabel* detail_;
};

}  // namespace tarvenix::ui
