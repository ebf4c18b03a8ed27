#pragma once

#include <QColor>
#include <QFont>

#include "ui/panel/panel_button.h"

namespace tarvenix::ui {

// A button that is only its text: no bezel, no frame; the whole text is clickable.
class PlainTextButton : public PanelButton {
    Q_OBJECT
  public:
    PlainTextButton(const QString& text, const QFont& font, const QColor& colour,
                    QWidget* parent = nullptr);
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_;
};

}  // namespace tarvenix::ui
