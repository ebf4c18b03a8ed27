#pragma once

#include <QColor>
#include <QWidget>

namespace tarvenix::ui {

// A strip 6 high: a faint capsule track across the full width, and over it, from the left, a
// coloured capsule for the filled share. Even an empty bar shows a dot as wide as the strip is
// high.
class CapsuleBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 6;

    explicit CapsuleBar(QWidget* parent = nullptr);

    // `fillPercent` from 0 to 100.
    void setFill(double fillPercent, const QColor& colour);
    double fillPercent() const { return fillPercent_; }
    QColor fillColour() const { return fillColour_; }
    // The drawn width of the fill at the current width.
    qreal fillWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double fillPercent_ = 0;
    QColor fillColour_;
};

}  // namespace tarvenix::ui
