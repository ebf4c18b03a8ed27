#include <filesystem>
#include <memory>
#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "support/program_home.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"
#include "test_watcher.h"
#include "tray_app_rig.h"
#include "ui/tray/status_notifier_item.h"
#include "ui_test_support.h"

namespace tarvenix {
namespace {

#ifdef TARVENIX_BINARY

using testing::ScriptedResponse;
using testing::spinUntil;

// The real program on a private session bus with a watcher, its fetches held by a server that
// never answers.
class QuitProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        testing::ensureQtApplication();
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        daemon_.start();
        ASSERT_TRUE(daemon_.waitForStarted(5'000));
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5'000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address_, QStringLiteral("quit-test-watcher")));
        ASSERT_TRUE(bus_->isConnected());
        bus_->registerObject(
            QStringLiteral("/StatusNotifierWatcher"), &watcher_,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
        ASSERT_TRUE(bus_->registerService(ui::StatusNotifierItem::kWatcherService));

        for (const char* path : {"/api/oauth/usage", "/backend-api/wham/usage"}) {
            ScriptedResponse silent;
            silent.kind = ScriptedResponse::Kind::neverAnswer;
            server_.script("GET", path, {silent});
        }
        testing::writeLoopbackSettings(home_, server_, {{"hasShownWelcome", true}});
        testing::writeFreshSessions(home_);
    }

    void TearDown() override {
        for (QProcess* program : {&first_, &second_}) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(5'000);
            }
        }
        if (bus_) {
            // The connection is freed only once no QDBusConnection refers to it any more.
            bus_->unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
            const QString name = bus_->name();
            bus_.reset();
            QDBusConnection::disconnectFromBus(name);
        }
        daemon_.kill();
        daemon_.waitForFinished(5'000);
    }

    void start(QProcess& program) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : testing::isolatedEnvironment(home_)) {
            if (value)
                environment.insert(QString::fromStdString(name), QString::fromStdString(*value));
            else
                environment.remove(QString::fromStdString(name));
        }
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setProgram(QStringLiteral(TARVENIX_BINARY));
        program.start();
    }

    // "Salir" from the item's menu, as the desktop sends it: the fifth entry, after the separator.
    static constexpr int kQuitEntry = 5;
    // A plain message rather than a QDBusInterface, whose introspected description Qt keeps
    // per connection and never frees.
    void clickQuit(const QString& service) {
        QDBusMessage event = QDBusMessage::createMethodCall(
            service, ui::StatusNotifierItem::kMenuPath, QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("Event"));
        event << kQuitEntry << QStringLiteral("clicked")
              << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
        bus_->call(event);
    }

    int fetchesInFlight() const {
        return static_cast<int>(server_.requestsTo("/api/oauth/usage").size() +
                                server_.requestsTo("/backend-api/wham/usage").size());
    }

    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> bus_;
    testing::TestWatcher watcher_{testing::TestWatcher::Repeats::dropped};
    testing::TlsTestServer server_;
    testing::TempHome home_;
    QProcess first_;
    QProcess second_;
};

TEST_F(QuitProgram, QuitEndsTheProgramWhileFetchesWaitAndAStartMeanwhileBecomesTheNewOne) {
    start(first_);
    ASSERT_TRUE(spinUntil([&] { return watcher_.registrations.size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return fetchesInFlight() == 2; }));

    clickQuit(watcher_.registrations.front());
    // At once, while the first one may still be ending, a second start.
    start(second_);

    EXPECT_TRUE(spinUntil([&] { return watcher_.registrations.size() == 2; }))
        << "the second start did not put an item in the tray";
    EXPECT_TRUE(spinUntil([&] { return first_.state() == QProcess::NotRunning; }))
        << "the first one is still waiting on its answers";
    EXPECT_EQ(first_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first_.exitCode(), 0);
    EXPECT_EQ(second_.state(), QProcess::Running);

    ASSERT_EQ(watcher_.registrations.size(), 2);
    ASSERT_TRUE(spinUntil([&] { return fetchesInFlight() == 4; }));
    clickQuit(watcher_.registrations.back());
    EXPECT_TRUE(spinUntil([&] { return second_.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second_.exitCode(), 0);
}

// A caBundle that is a named pipe once held both fetches for good, and "Salir" with them.
TEST_F(QuitProgram, ACaBundleThatIsAPipeStallsNothingAndQuitEndsTheProgram) {
    const std::filesystem::path pipe = home_.path() / "ca.pem";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    testing::writeLoopbackSettings(home_, server_,
                                   {{"hasShownWelcome", true}, {"caBundle", pipe.string()}});
    start(first_);
    ASSERT_TRUE(spinUntil([&] { return watcher_.registrations.size() == 1; }));
    clickQuit(watcher_.registrations.front());
    EXPECT_TRUE(spinUntil([&] { return first_.state() == QProcess::NotRunning; }))
        << "the program did not end";
    EXPECT_EQ(first_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first_.exitCode(), 0);
    EXPECT_EQ(server_.handshakes(), 0);
}

#endif

}  // namespace
}  // namespace tarvenix
