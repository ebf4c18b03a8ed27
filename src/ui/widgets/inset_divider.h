#pragma once

#include <QWidget>

namespace tarvenix::ui {

// A hairline across the width, inset by 14 at both ends.
class InsetDivider : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kInset = 14;

    explicit InsetDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarvenix::ui
