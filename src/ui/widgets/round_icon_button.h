#pragma once

#include <QString>

#include "ui/panel/panel_button.h"
#include "ui/widgets/shape_cache.h"

namespace tarvenix::ui {

class BusyIndicator;

// A plain 28 × 28 button: a faint filled circle with an icon centred on it, or, while busy, a
// small spinner in the icon's place. It stays clickable while busy.
class RoundIconButton : public PanelButton {
    Q_OBJECT
  public:
    static constexpr int kSize = 28;

    RoundIconButton(QString iconName, const QString& toolTip, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    const QString& iconName() const { return iconName_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString iconName_;
    bool busy_ = false;
    BusyIndicator* spinner_;
    ShapeCache circle_;
};

}  // namespace tarvenix::ui
