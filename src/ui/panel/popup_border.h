#pragma once

#include <QWidget>

namespace tarvenix::ui {

// A thin line round the frameless popup, so it stands apart from a light background. It lies
// over the panel and lets every click through.
class PopupBorder : public QWidget {
    Q_OBJECT

  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarvenix::ui
