#pragma once

#include <QLabel>

namespace tarvenix::ui {

// Teaches the accessibility tree about the painted widgets: a bar is a progress indicator with
// its value, a decoration label is left out. Safe to call more than once.
void installAccessibility();

// Text that only decorates, such as the emoji beside a service's name; screen readers skip it.
class DecorationLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
};

}  // namespace tarvenix::ui
