#pragma once

#include <QAbstractButton>

namespace tarvenix::ui {

// A painted button of the panel that Enter presses as Space does, once per key press: some
// platform themes (GTK's) already make Enter one of the keys every button acts on at release,
// and then the button leaves it to Qt instead of acting a second time.
class PanelButton : public QAbstractButton {
    Q_OBJECT
  public:
    using QAbstractButton::QAbstractButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tarvenix::ui
