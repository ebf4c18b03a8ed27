#pragma once

#include <QLabel>

namespace tarvenix::ui {

// A short text on a faint capsule, such as the plan name beside a service's heading.
class CapsuleBadge : public QLabel {
    Q_OBJECT
  public:
    explicit CapsuleBadge(const QString& text, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarvenix::ui
