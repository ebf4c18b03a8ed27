#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "fakes/fixed_clock.h"
#include "model/service_usage.h"
#include "platform/settings.h"
#include "store/usage_store.h"
#include "support/manual_executor.h"
#include "support/service_accounts.h"
#include "support/temp_home.h"
#include "ui/accessibility.h"
#include "ui/change_notifier.h"
#include "update/update_info.h"

namespace tarvenix::testing {

// One QApplication for the whole test program, made by whichever test needs it first.
inline void ensureQtApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_ui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        // As the program does before it builds a widget.
        ui::installAccessibility();
    }
}

// The visible labels below `root` whose text is exactly `text`.
inline int countVisibleLabels(const QWidget* root, const QString& text) {
    int count = 0;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(root)) ++count;
    }
    return count;
}

inline std::optional<QString> firstVisibleLabelStartingWith(const QWidget* root,
                                                            const QString& prefix) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text().startsWith(prefix) && label->isVisibleTo(root)) return label->text();
    }
    return std::nullopt;
}

// What a widget draws, at one device pixel per logical pixel, on a known background.
inline QImage grabOn(QWidget& widget, const QColor& background) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A real store over a settings file in a temporary home, with fetches answered from records the
// test sets, a clock that stands still and an executor the test turns by hand; the widgets hear
// of its changes and the settings' through `changes`.
class StoreRig {
  public:
    StoreRig() : settings(home.settingsPath()), executor(clock) {}

    void makeStore() {
        store = std::make_unique<UsageStore>(UsageStore::Dependencies{
            .accounts = [this] { return accounts; },
            .fetch =
                [this, first = testing::byService(
                           [this] {
                               ++claudeFetches;
                               return claudeAnswer;
                           },
                           [this] {
                               ++codexFetches;
                               return codexAnswer;
                           })](const Account& account) {
                    return account.isFirst() ? first(account) : otherAnswers.at(account.name);
                },
            .checkUpdateIfDue = [this] { return update; },
            .settings = settings,
            .clock = clock,
            .executor = executor,
        });
        changes = std::make_unique<ui::ChangeNotifier>(settings, *store);
    }
    // Lets the first refresh, started by the store itself, run to its end.
    void settle() { EXPECT_TRUE(executor.runUntilIdle()); }

    TempHome home;
    Settings settings;
    FixedClock clock;
    ServiceUsage claudeAnswer;
    ServiceUsage codexAnswer;
    // The accounts the store fetches, and the answers of those after the first, by name.
    std::vector<Account> accounts = firstAccounts();
    std::map<std::string, ServiceUsage> otherAnswers;
    std::optional<UpdateInfo> update;
    std::atomic<int> claudeFetches{0};
    std::atomic<int> codexFetches{0};
    // After what the background fetches read, so its threads end first.
    ManualExecutor executor;
    std::unique_ptr<UsageStore> store;
    std::unique_ptr<ui::ChangeNotifier> changes;  // listens to the store, so goes first
};

}  // namespace tarvenix::testing
