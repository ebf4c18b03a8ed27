#include "ui/change_notifier.h"

#include <mutex>
#include <string_view>

#include <QMetaObject>

#include "platform/settings.h"
#include "store/usage_store.h"

namespace tarvenix::ui {

// Settings observers run on the writing thread, and may still run after unsubscribing returned,
// because the settings call a copy of their list outside their lock. The relay is what such an
// observer holds: while the notifier lives it posts to it, under a lock the notifier's
// destructor takes to detach it; events already posted are dropped by Qt with the notifier.
struct ChangeNotifier::SettingsRelay {
    std::mutex mutex;
    ChangeNotifier* notifier = nullptr;

    void post(std::string_view key) {
        const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
        std::lock_guard lock(mutex);
        if (notifier == nullptr) return;
        QMetaObject::invokeMethod(
            notifier, [notifier = notifier, name] { emit notifier->settingChanged(name); },
            Qt::QueuedConnection);
    }
    void detach() {
        std::lock_guard lock(mutex);
        notifier = nullptr;
    }
};

ChangeNotifier::ChangeNotifier(Settings& settings, QObject* parent)
    : QObject(parent), settings_(settings), relay_(std::make_shared<SettingsRelay>()) {
    relay_->notifier = this;
    settingsToken_ =
        settings_.subscribe([relay = relay_](std::string_view key) { relay->post(key); });
}

ChangeNotifier::ChangeNotifier(Settings& settings, UsageStore& store, QObject* parent)
    : ChangeNotifier(settings, parent) {
    store_ = &store;
    storeToken_ = store_->subscribe([this] { emit storeChanged(); });
}

ChangeNotifier::~ChangeNotifier() {
    relay_->detach();
    settings_.unsubscribe(settingsToken_);
    if (store_ != nullptr) store_->unsubscribe(storeToken_);
}

}  // namespace tarvenix::ui
