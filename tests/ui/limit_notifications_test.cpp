#include <memory>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "private_bus.h"
#include "settings/app_settings.h"
#include "tray_app_rig.h"
#include "ui/panel/panel_window.h"
#include "ui/tray/desktop_notifications.h"

namespace tarvenix::testing {

// A stand-in for the desktop's notification service: writes down what it is asked to show.
class TestNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Shown {
        QString summary;
        QString body;
        uint replaces;
        QVariantMap hints;
        QStringList actions;
        // The hint a server sorts notifications by: 0 low, 1 normal, 2 critical.
        int urgency() const { return hints.value(QStringLiteral("urgency"), -1).toInt(); }
    };
    std::vector<Shown> shown;

  public Q_SLOTS:
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
        shown.push_back({summary, body, replaces, hints, actions});
        return static_cast<uint>(shown.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    void CloseNotification(uint) {}
};

namespace {

constexpr double kHour = 3600;

ServiceUsage claudeAt(double used, Instant resetsAt, Instant now) {
    ServiceUsage usage;
    usage.rows.push_back(LimitRow{.id = "claude-5h",
                                  .title = "Sesión de 5 h",
                                  .usedPercent = used,
                                  .resetsAt = resetsAt,
                                  .windowSeconds = 5 * kHour});
    usage.updatedAt = now;
    return usage;
}

// The program on a bus of its own, with the test's notification server on it or not.
class NotificationsOnBus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ensureQtApplication();
        bus_ = std::make_unique<PrivateBus>();
        ASSERT_FALSE(bus_->address().isEmpty()) << "the private bus did not start";
        static int connections = 0;
        const QString suffix = QString::number(++connections);
        peer_ = QDBusConnection::connectToBus(bus_->address(), "notify-peer-" + suffix);
        appBus_ = QDBusConnection::connectToBus(bus_->address(), "notify-app-" + suffix);
        ASSERT_TRUE(peer_->isConnected());
        ASSERT_TRUE(appBus_->isConnected());
        peer_->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server_,
                              QDBusConnection::ExportAllSlots);
        rig_ = std::make_unique<TrayAppRig>();
        AppSettings::setHasShownWelcome(rig_->settings, true);
    }

    void TearDown() override {
        if (rig_ && rig_->app) rig_->settle();
        rig_.reset();
        if (peer_) QDBusConnection::disconnectFromBus(peer_->name());
        if (appBus_) QDBusConnection::disconnectFromBus(appBus_->name());
        bus_.reset();
    }

    void startServer() { ASSERT_TRUE(peer_->registerService(ui::DesktopNotifications::kService)); }

    void startApp(ServiceUsage claude) {
        rig_->setAnswers(std::move(claude), ServiceUsage{});
        rig_->make(*appBus_);
        rig_->app->start();
        rig_->settle();
    }

    // The program as a later start over the same home.
    void restartApp() {
        rig_->settle();
        rig_->app.reset();
        rig_->make(*appBus_);
        rig_->app->start();
        rig_->settle();
    }

    void answer(ServiceUsage claude) {
        rig_->setAnswers(std::move(claude), ServiceUsage{});
        rig_->app->store().refresh();
        rig_->settle();
    }

    // Lets every call on its way reach the server.
    void flush() {
        spinUntil([] { return false; }, 100);
    }

    Instant now() const { return rig_->clock.now(); }

    std::unique_ptr<PrivateBus> bus_;
    std::optional<QDBusConnection> peer_;
    std::optional<QDBusConnection> appBus_;
    TestNotificationServer server_;
    std::unique_ptr<TrayAppRig> rig_;
};

TEST_F(NotificationsOnBus, EachThresholdIsToldOnceInAWindowAndAgainAfterTheReset) {
    startServer();
    const Instant reset = now() + 30 * 60;
    startApp(claudeAt(82, reset, now()));
    flush();
    ASSERT_EQ(server_.shown.size(), 1u);
    EXPECT_EQ(server_.shown[0].summary, "Claude Code · Sesión de 5 h");
    EXPECT_EQ(server_.shown[0].body, "82 % usado · se reinicia en 30m");
    EXPECT_EQ(server_.shown[0].replaces, 0u);
    EXPECT_EQ(server_.shown[0].urgency(), 1) << "80 %, not the highest threshold";

    answer(claudeAt(85, reset, now()));
    flush();
    EXPECT_EQ(server_.shown.size(), 1u) << "the same threshold twice in one window";

    answer(claudeAt(96, reset, now()));
    flush();
    ASSERT_EQ(server_.shown.size(), 2u);
    EXPECT_TRUE(server_.shown[1].body.startsWith("96 % usado"))
        << server_.shown[1].body.toStdString();
    // The later notice of the same limit takes the place of the earlier one.
    EXPECT_EQ(server_.shown[1].replaces, 1u);
    EXPECT_EQ(server_.shown[1].urgency(), 2) << "the highest threshold";

    rig_->clock.set(reset + 60);
    answer(claudeAt(2, reset + 5 * kHour, now()));
    flush();
    ASSERT_EQ(server_.shown.size(), 3u);
    EXPECT_EQ(server_.shown[2].body, "Se ha reiniciado: vuelve a estar disponible");
    EXPECT_EQ(server_.shown[2].urgency(), 0) << "the reset";

    answer(claudeAt(81, reset + 5 * kHour, now()));
    flush();
    EXPECT_EQ(server_.shown.size(), 4u) << "a new window is told again";
}

TEST_F(NotificationsOnBus, AClickOnANotificationOpensThePanel) {
    startServer();
    startApp(claudeAt(82, now() + 30 * 60, now()));
    flush();
    ASSERT_EQ(server_.shown.size(), 1u);
    // The default action is the click on the notification itself.
    ASSERT_GE(server_.shown[0].actions.size(), 2);
    EXPECT_EQ(server_.shown[0].actions[0], "default");
    ui::PanelWindow& panel = rig_->app->panel();
    panel.hide();

    auto invoke = [&](uint id, const QString& action) {
        QDBusMessage signal = QDBusMessage::createSignal(ui::DesktopNotifications::kPath,
                                                         ui::DesktopNotifications::kService,
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        ASSERT_TRUE(peer_->send(signal));
        flush();
    };
    // Another program's notification, and another action of ours, open nothing.
    invoke(7, QStringLiteral("default"));
    invoke(1, QStringLiteral("other"));
    EXPECT_FALSE(panel.isVisible());
    invoke(1, QStringLiteral("default"));
    EXPECT_TRUE(spinUntil([&] { return panel.isVisible(); }));
}

TEST_F(NotificationsOnBus, ARestartDoesNotRepeatWhatWasTold) {
    startServer();
    startApp(claudeAt(90, now() + 30 * 60, now()));
    flush();
    ASSERT_EQ(server_.shown.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(rig_->home.path() / "state" / "notified.json"));

    restartApp();
    flush();
    EXPECT_EQ(server_.shown.size(), 1u);
}

TEST_F(NotificationsOnBus, ThresholdsTurnedOffTellNothing) {
    startServer();
    AppSettings::setNotifyThresholds(rig_->settings, {});
    startApp(claudeAt(99, now() + 30 * 60, now()));
    flush();
    EXPECT_TRUE(server_.shown.empty());
}

TEST_F(NotificationsOnBus, HiddenServicesAreNotToldAbout) {
    startServer();
    AppSettings::setShown(rig_->settings, ServiceId::claude, false);
    startApp(claudeAt(99, now() + 30 * 60, now()));
    flush();
    EXPECT_TRUE(server_.shown.empty());
}

TEST_F(NotificationsOnBus, WithoutANotificationServiceTheProgramGoesOn) {
    startApp(claudeAt(99, now() + 30 * 60, now()));
    flush();
    EXPECT_TRUE(server_.shown.empty());
    EXPECT_EQ(rig_->app->store().claude().rows.size(), 1u);
    // What was due is kept as told: a service that comes later does not hear of old news.
    startServer();
    answer(claudeAt(99, now() + 30 * 60, now()));
    flush();
    EXPECT_TRUE(server_.shown.empty());
}

}  // namespace
}  // namespace tarvenix::testing

#include "limit_notifications_test.moc"
