#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "model/percent_mode.h"

class QVBoxLayout;

namespace tarvenix {
class Settings;
class UsageStore;
}  // namespace tarvenix

namespace tarvenix::ui {

class RoundIconButton;

// What the panel's buttons do outside the panel; the host supplies them.
struct PanelActions {
    std::function<void()> openSettings;                  // the gear button; the host then raises itself
    std::function<void()> quit;                          // "Salir"
    std::function<void(const std::string& url)> openUrl; // the update banner; empty: QDesktopServices
};

// The program's main screen: header, update banner, one card per shown service, footer. It keeps
// no state of its own and rebuilds from the store and the settings whenever either changes.
// Always 360 wide; its height follows the content.
class LimitsPanelView : public QWidget {
public:
    static constexpr int kWidth = 360;

    LimitsPanelView(UsageStore& store, Settings& settings, PanelActions actions,
                    QWidget* parent = nullptr);
    ~LimitsPanelView() override;

    // Rebuilds from the current store and settings; called by the change announcements.
    void rebuild();

private:
    void onSettingChanged();

    UsageStore& store_;
    Settings& settings_;
    PanelActions actions_;
    int storeToken_ = 0;
    int settingsToken_ = 0;
    QVBoxLayout* column_ = nullptr;
};

}  // namespace tarvenix::ui
