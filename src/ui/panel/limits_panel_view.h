#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "model/account.h"

class QLabel;
class QVBoxLayout;

namespace tarvenix {
class Settings;
class UsageStore;
}  // namespace tarvenix

namespace tarvenix::ui {

class ChangeNotifier;
class PlainTextButton;
class RoundIconButton;
class ServiceSection;
class UpdateBanner;

// What the panel's buttons do outside the panel; the host supplies them.
struct PanelActions {
    std::function<void()> openSettings;  // the gear button; the host then raises itself
    std::function<void()> quit;          // "Salir"; empty: QCoreApplication::quit
    std::function<void(const std::string& url)>
        openUrl;  // the update banner; empty: QDesktopServices
};

// The program's main screen: header, update banner, one card per account of a shown service,
// footer. It keeps
// no state of its own and shows the store and the settings again whenever either changes.
// 360 wide at the default desktop font, wider with a larger one; its height follows the content.
class LimitsPanelView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 360;
    // kWidth grown with the desktop's font, so a larger font wraps no more than the default
    // does; never wider than the primary screen's free area.
    static int panelWidth();

    LimitsPanelView(UsageStore& store, Settings& settings, ChangeNotifier& changes,
                    PanelActions actions, QWidget* parent = nullptr);
    ~LimitsPanelView() override;

    // For the footer: "Se actualiza cada minuto", "Se actualiza cada 5 min".
    static QString intervalText(long long minutes);

    const RoundIconButton* settingsButton() const { return settingsButton_; }
    const RoundIconButton* refreshButton() const { return refreshButton_; }
    const UpdateBanner* banner() const { return banner_; }
    const QWidget* sections() const { return sections_; }
    const QLabel* intervalLabel() const { return interval_; }
    const PlainTextButton* quitButton() const { return quitButton_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    // Shows the current store and settings; `afresh` makes the cards again even when the shown
    // services are the same.
    void showState(bool afresh = false);
    void fillSections(const std::vector<Account>& shown);
    void applyColours();
    void fitHeight();
    void openUrl(const std::string& url);

    UsageStore& store_;
    Settings& settings_;
    PanelActions actions_;
    bool built_ = false;
    // Whose cards the sections hold; none yet before the first fill.
    std::optional<std::vector<Account>> shownAccounts_;

    QVBoxLayout* column_ = nullptr;
    QLabel* title_ = nullptr;
    RoundIconButton* settingsButton_ = nullptr;
    RoundIconButton* refreshButton_ = nullptr;
    UpdateBanner* banner_ = nullptr;
    QWidget* sections_ = nullptr;
    std::vector<ServiceSection*> cards_;  // in the order of shownAccounts_
    QLabel* interval_ = nullptr;
    PlainTextButton* quitButton_ = nullptr;
};

}  // namespace tarvenix::ui
