#pragma once

#include <QWidget>

#include "ui/widgets/shape_cache.h"

class QVBoxLayout;

namespace tarvenix::ui {

// A box with rounded corners (radius 14) on the text-background colour, outlined by a hairline
// drawn inside its edge. Its children stack vertically with no gap.
class RoundedCard : public QWidget {
    Q_OBJECT
  public:
    static constexpr qreal kRadius = 14;

    explicit RoundedCard(QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* column_;
    ShapeCache shape_;
};

}  // namespace tarvenix::ui
