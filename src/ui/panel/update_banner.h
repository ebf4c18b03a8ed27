#pragma once

#include <functional>
#include <string>

#include "ui/panel/panel_button.h"
#include "update/update_info.h"

class QLabel;

namespace tarvenix::ui {

// The announcement of a newer version: white text on a blue rounded box, clickable as a whole;
// a click hands the download address to `open`.
class UpdateBanner : public PanelButton {
    Q_OBJECT
  public:
    UpdateBanner(const UpdateInfo& update, std::function<void(const std::string&)> open,
                 QWidget* parent = nullptr);

    // Announces another version in the same widget; a press under way stays.
    void setUpdate(const UpdateInfo& update);

    const QLabel* headline() const { return headline_; }
    const QLabel* hint() const { return hint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void(const std::string&)> open_;
    std::string url_;
    QLabel* headline_;
    QLabel* hint_;
};

}  // namespace tarvenix::ui
