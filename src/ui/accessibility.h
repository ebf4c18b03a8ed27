#pragma once

#include <QLabel>

namespace tarvenix::ui {

// Teaches the accessibility tree about the program: a bar is a progress indicator with its value
// and its service in its name, a decoration label is left out, a combo box is named by its label,
// the windows marked below are windows, listed among the application's even while they are
// popups. Safe to call more than once; call it once the application exists and before the
// first widget is made, since Qt makes a widget's accessible interface while building it.
void installAccessibility();

// Makes `window` a window (a frame) for screen readers, named by its accessible name or title,
// and one of the application's children also as a popup, which Qt leaves out.
void exposeAsWindow(QWidget& window);

// Text that only decorates, such as the emoji beside a service's name; screen readers skip it.
class DecorationLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
};

}  // namespace tarvenix::ui
