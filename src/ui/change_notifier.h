#pragma once

#include <memory>

#include <QObject>
#include <QString>

namespace tarvenix {
class Settings;
class UsageStore;
}  // namespace tarvenix

namespace tarvenix::ui {

// The one listener to the settings and the store on the Qt side: windows and widgets connect to
// its signals, which Qt disconnects when they go, so no announcement reaches a destroyed widget.
// Made, used and destroyed on the GUI thread.
class ChangeNotifier : public QObject {
    Q_OBJECT

  public:
    // Listens to the settings only, for windows that have no store.
    explicit ChangeNotifier(Settings& settings, QObject* parent = nullptr);
    ChangeNotifier(Settings& settings, UsageStore& store, QObject* parent = nullptr);
    ~ChangeNotifier() override;

  signals:
    // Always on a later turn of the GUI thread's event loop, whichever thread wrote the key.
    void settingChanged(const QString& key);
    // At once: the store announces only on the GUI thread, which owns it.
    void storeChanged();

  private:
    struct SettingsRelay;

    Settings& settings_;
    UsageStore* store_ = nullptr;
    std::shared_ptr<SettingsRelay> relay_;
    int settingsToken_ = 0;
    int storeToken_ = 0;
};

}  // namespace tarvenix::ui
