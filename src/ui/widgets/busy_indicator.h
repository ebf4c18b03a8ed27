#pragma once

#include <QWidget>

class QTimer;

namespace tarvenix::ui {

// A small indeterminate circular progress indicator: spokes of fading opacity that turn while
// the widget is shown.
class BusyIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit BusyIndicator(int diameter = 14, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    int diameter_;
    int phase_ = 0;
    QTimer* timer_;
};

}  // namespace tarvenix::ui
