#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include "fakes/memory_keyring.h"
#include "model/service_usage.h"
#include "platform/login_item.h"
#include "platform/settings.h"
#include "store/usage_store.h"
#include "support/service_accounts.h"
#include "support/temp_home.h"
#include "ui/tarvenix_app.h"
#include "ui_test_support.h"

namespace tarvenix::testing {

// Turns the Qt event loop until `done` holds, for at most `limitMs`; false when it never did.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 10'000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > limitMs) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The whole desktop program over a temporary home: a real settings file, the in-memory
// keyring, a real autostart folder, the real Qt executor, and fetches answered with records the
// test sets. Opening a URL and quitting are recorded instead of done.
class TrayAppRig {
  public:
    TrayAppRig()
        : settings(home.settingsPath()),
          loginItem(home.path() / ".config" / "autostart" / "tarvenix.desktop",
                    "/usr/bin/tarvenix") {
        ensureQtApplication();
    }
    ~TrayAppRig() {
        if (app) settle();
        app.reset();
    }

    void make(QDBusConnection bus) {
        app = std::make_unique<ui::TarvenixApp>(ui::TarvenixApp::Dependencies{
            .settings = settings,
            .keyring = keyring,
            .home = home.path(),
            .loginItem = loginItem,
            .storeDependencies =
                [this](Executor& executor) {
                    return UsageStore::Dependencies{
                        .accounts =
                            [this] {
                                std::lock_guard lock(mutex);
                                return accounts;
                            },
                        .fetch = testing::byService(
                            [this] {
                                if (holdClaude) holdClaude->wait();
                                ++claudeFetches;
                                std::lock_guard lock(mutex);
                                return claudeAnswer;
                            },
                            [this] {
                                ++codexFetches;
                                std::lock_guard lock(mutex);
                                return codexAnswer;
                            }),
                        .checkUpdateIfDue = [] { return std::optional<UpdateInfo>(); },
                        .settings = settings,
                        .clock = clock,
                        .executor = executor,
                    };
                },
            .checkForUpdate = [] { return std::optional<UpdateInfo>(); },
            .openUrl = [this](const std::string& url) { openedUrls.push_back(url); },
            .quit = [this] { ++quits; },
            .bus = std::move(bus),
            .alertStateFile = home.path() / "state" / "notified.json",
        });
    }

    // Lets every refresh and check in flight end and their results arrive. The store posts its
    // first refresh when it is made, so until that one has begun there is still work to wait for.
    void settle() {
        const bool idle = spinUntil([this] {
            const UsageStore& store = app->store();
            return std::isfinite(store.lastRefresh()) && !store.isRefreshing() &&
                   QThreadPool::globalInstance()->activeThreadCount() == 0;
        });
        EXPECT_TRUE(idle) << "a refresh did not end";
        spinUntil([] { return false; }, 50);
    }

    void setAnswers(ServiceUsage claude, ServiceUsage codex) {
        std::lock_guard lock(mutex);
        claudeAnswer = std::move(claude);
        codexAnswer = std::move(codex);
    }

    TempHome home;
    Settings settings;
    MemoryKeyring keyring;
    LoginItem loginItem;
    FixedClock clock;
    std::mutex mutex;
    // The accounts the store reads at each refresh; set under `mutex`.
    std::vector<Account> accounts = firstAccounts();
    // When set, Claude's fetches wait for it to be ready.
    std::optional<std::shared_future<void>> holdClaude;
    ServiceUsage claudeAnswer;
    ServiceUsage codexAnswer;
    std::atomic<int> claudeFetches{0};
    std::atomic<int> codexFetches{0};
    std::vector<std::string> openedUrls;
    int quits = 0;
    std::unique_ptr<ui::TarvenixApp> app;
};

// One row that resets, with the given used percentage.
inline ServiceUsage usageUsing(const std::string& id, double usedPercent, Instant now) {
    ServiceUsage usage;
    usage.rows.push_back(
        LimitRow{.id = id, .title = "Sesión", .usedPercent = usedPercent, .resetsAt = now + 3600});
    usage.updatedAt = now;
    return usage;
}

}  // namespace tarvenix::testing
