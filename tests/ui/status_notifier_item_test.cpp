#include "ui/tray/status_notifier_item.h"

#include <optional>
#include <ostream>
#include <string>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "private_bus.h"
#include "settings/app_settings.h"
#include "support/missing_part.h"
#include "test_watcher.h"
#include "tray_app_rig.h"
#include "ui/panel/panel_window.h"
#include "ui/tray/dbus_menu_types.h"
#include "ui/tray/status_notifier_types.h"
#include "ui/tray/tray_controller.h"
#include "ui/windows/settings_window.h"

QT_BEGIN_NAMESPACE
// Readable failure messages for the texts compared below.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '[' << texts.join(", ").toStdString() << ']';
}
QT_END_NAMESPACE

namespace tarvenix::testing {

// Writes down the item's signals as a host would receive them.
class SignalRecorder : public QObject {
    Q_OBJECT

  public:
    QStringList labels;
    int toolTips = 0;
    int icons = 0;

  public Q_SLOTS:
    void newLabel(const QString& label, const QString&) { labels << label; }
    void newToolTip() { ++toolTips; }
    void newIcon() { ++icons; }
};

namespace {

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// The test's side of the bus: a connection of its own, like another program's.
class TrayOnBus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            TARVENIX_SKIP_MISSING_PART("dbus-daemon is not installed");
        // A runtime folder of this test's own: the item writes its icons there and removes
        // them when it goes, which must not touch another test program's.
        ASSERT_TRUE(runtime_.isValid());
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        ensureQtApplication();
        ui::registerStatusNotifierTypes();
        ui::registerDBusMenuTypes();
        bus_ = std::make_unique<PrivateBus>();
        ASSERT_FALSE(bus_->address().isEmpty()) << "the private bus did not start";
        static int connections = 0;
        const QString suffix = QString::number(++connections);
        peer_ = QDBusConnection::connectToBus(bus_->address(), "test-peer-" + suffix);
        appBus_ = QDBusConnection::connectToBus(bus_->address(), "test-app-" + suffix);
        ASSERT_TRUE(peer_->isConnected());
        ASSERT_TRUE(appBus_->isConnected());
        peer_->registerObject(
            QStringLiteral("/StatusNotifierWatcher"), &watcher_,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    }

    void TearDown() override {
        rig_.reset();
        if (peer_) QDBusConnection::disconnectFromBus(peer_->name());
        if (appBus_) QDBusConnection::disconnectFromBus(appBus_->name());
        bus_.reset();
        qputenv("XDG_RUNTIME_DIR", previousRuntime_);
    }

    void startWatcher() {
        ASSERT_TRUE(peer_->registerService(ui::StatusNotifierItem::kWatcherService));
    }
    void stopWatcher() { peer_->unregisterService(ui::StatusNotifierItem::kWatcherService); }

    TrayAppRig& startApp() {
        rig_ = std::make_unique<TrayAppRig>();
        AppSettings::setHasShownWelcome(rig_->settings, true);
        rig_->setAnswers(usageUsing("claude-session", 37, rig_->clock.now()), ServiceUsage{});
        rig_->make(*appBus_);
        rig_->app->start();
        rig_->settle();
        return *rig_;
    }

    QString itemService() const {
        return QStringLiteral("org.kde.StatusNotifierItem-%1-1")
            .arg(QCoreApplication::applicationPid());
    }

    // A call from the peer, answered while the event loop turns (the item lives on this thread).
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(itemService(), path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = peer_->asyncCall(message);
        EXPECT_TRUE(spinUntil([&] { return pending.isFinished(); })) << method.toStdString();
        return pending.reply();
    }

    QVariant property(const QString& name) {
        const QDBusMessage reply = call(ui::StatusNotifierItem::kItemPath,
                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {kItemInterface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    std::string label() {
        return property(QStringLiteral("XAyatanaLabel")).toString().toStdString();
    }

    ui::SniToolTip toolTip() {
        ui::SniToolTip tip;
        property(QStringLiteral("ToolTip")).value<QDBusArgument>() >> tip;
        return tip;
    }

    void connectRecorder(SignalRecorder& recorder) {
        peer_->connect(itemService(), ui::StatusNotifierItem::kItemPath, kItemInterface,
                       QStringLiteral("XAyatanaNewLabel"), &recorder,
                       SLOT(newLabel(QString, QString)));
        peer_->connect(itemService(), ui::StatusNotifierItem::kItemPath, kItemInterface,
                       QStringLiteral("NewToolTip"), &recorder, SLOT(newToolTip()));
        peer_->connect(itemService(), ui::StatusNotifierItem::kItemPath, kItemInterface,
                       QStringLiteral("NewIcon"), &recorder, SLOT(newIcon()));
        // The match rules reach the bus before anything the test does next.
        peer_->interface()->isServiceRegistered(itemService());
    }

    ui::DBusMenuLayoutItem menuLayout() {
        const QDBusMessage reply = call(ui::StatusNotifierItem::kMenuPath, kMenuInterface,
                                        QStringLiteral("GetLayout"), {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ui::DBusMenuLayoutItem layout;
        if (reply.arguments().size() == 2) reply.arguments().at(1).value<QDBusArgument>() >> layout;
        return layout;
    }

    void clickMenuEntry(int id) {
        const QDBusMessage reply =
            call(ui::StatusNotifierItem::kMenuPath, kMenuInterface, QStringLiteral("Event"),
                 {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    QTemporaryDir runtime_;
    QByteArray previousRuntime_;
    std::unique_ptr<PrivateBus> bus_;
    std::optional<QDBusConnection> peer_;
    std::optional<QDBusConnection> appBus_;
    TestWatcher watcher_;
    std::unique_ptr<TrayAppRig> rig_;
};

TEST_F(TrayOnBus, RegistersWithTheWatcherAndAgainWhenItComesBack) {
    startWatcher();
    TrayAppRig& rig = startApp();
    EXPECT_EQ(rig.app->tray().mode(), ui::TrayController::Mode::statusNotifier);
    ASSERT_TRUE(spinUntil([&] { return watcher_.registrations.size() == 1; }));
    EXPECT_EQ(watcher_.registrations.first(), itemService());

    // A restarted panel brings a new watcher, which has to learn of the item again.
    stopWatcher();
    startWatcher();
    ASSERT_TRUE(spinUntil([&] { return watcher_.registrations.size() == 2; }));
    EXPECT_EQ(watcher_.registrations.last(), itemService());
}

TEST_F(TrayOnBus, ShowsWhatAHostNeedsToDrawTheItem) {
    startWatcher();
    startApp();
    EXPECT_EQ(property("Category").toString(), "ApplicationStatus");
    EXPECT_EQ(property("Id").toString(), "tarvenix");
    EXPECT_EQ(property("Title").toString(), "Tarvenix");
    EXPECT_EQ(property("Status").toString(), "Active");
    EXPECT_EQ(property("IconName").toString(), "tarvenix-symbolic");
    EXPECT_FALSE(property("ItemIsMenu").toBool());
    EXPECT_EQ(property("Menu").value<QDBusObjectPath>().path(), "/MenuBar");
    EXPECT_EQ(label(), "C 63% · X –");
    EXPECT_EQ(property("XAyatanaLabelGuide").toString(), "C 100% · X 100%");

    // The named icon is where the item says, for hosts that look it up by name.
    const QString themePath = property("IconThemePath").toString();
    ASSERT_FALSE(themePath.isEmpty());
    EXPECT_TRUE(QFile::exists(themePath + "/tarvenix-symbolic.svg"));

    // Hosts that draw pictures get the gauge at several sizes, ARGB32, four bytes a pixel, and
    // with something drawn in it.
    ui::SniIconPixmapList pixmaps;
    property("IconPixmap").value<QDBusArgument>() >> pixmaps;
    ASSERT_FALSE(pixmaps.isEmpty());
    for (const ui::SniIconPixmap& pixmap : pixmaps) {
        EXPECT_EQ(pixmap.argb.size(), pixmap.width * pixmap.height * 4);
        EXPECT_GT(pixmap.argb.count('\0'), 0);
        EXPECT_LT(pixmap.argb.count('\0'), pixmap.argb.size()) << "an empty picture";
    }

    const ui::SniToolTip tip = toolTip();
    EXPECT_EQ(tip.title, "Tarvenix");
    EXPECT_EQ(tip.description,
              "Claude Code · Sesión: 63 % restante · se reinicia en 1h 0m\nCodex: Cargando…");
    // The attention picture is the one of the moment, for hosts that keep showing it.
    EXPECT_EQ(property("AttentionIconName").toString(), "tarvenix-symbolic");
    EXPECT_TRUE(QFile::exists(themePath + "/tarvenix-attention.svg"));

    // The folder goes with the program.
    rig_.reset();
    EXPECT_FALSE(QFileInfo::exists(themePath));
}

struct LabelCase {
    const char* name;
    std::function<void(Settings&)> change;
    const char* label;
    const char* guide;
    const char* toolTip;
};

TEST_F(TrayOnBus, TheLabelFollowsEveryBoundSettingAtOnce) {
    startWatcher();
    TrayAppRig& rig = startApp();
    SignalRecorder recorder;
    connectRecorder(recorder);

    const std::vector<LabelCase> cases = {
        {"used instead of left",
         [](Settings& s) { AppSettings::setPercentMode(s, PercentMode::used); }, "C 37% · X –",
         "C 100% · X 100%",
         "Claude Code · Sesión: 37 % usado · se reinicia en 1h 0m\nCodex: Cargando…"},
        {"Codex hidden", [](Settings& s) { AppSettings::setShown(s, ServiceId::codex, false); },
         "C 37%", "C 100%", "Claude Code · Sesión: 37 % usado · se reinicia en 1h 0m"},
        {"the lowest only",
         [](Settings& s) { AppSettings::setMenuBarStyle(s, MenuBarStyle::iconAndWorst); }, "37%",
         "100%", "Claude Code · Sesión: 37 % usado · se reinicia en 1h 0m"},
        {"back to left",
         [](Settings& s) { AppSettings::setPercentMode(s, PercentMode::remaining); }, "63%", "100%",
         "Claude Code · Sesión: 63 % restante · se reinicia en 1h 0m"},
        {"the icon alone",
         [](Settings& s) { AppSettings::setMenuBarStyle(s, MenuBarStyle::iconOnly); }, "", "",
         "Claude Code · Sesión: 63 % restante · se reinicia en 1h 0m"},
        {"both shown again, per service",
         [](Settings& s) {
             AppSettings::setShown(s, ServiceId::codex, true);
             AppSettings::setMenuBarStyle(s, MenuBarStyle::iconAndPercents);
         },
         "C 63% · X –", "C 100% · X 100%",
         "Claude Code · Sesión: 63 % restante · se reinicia en 1h 0m\nCodex: Cargando…"},
        {"Claude hidden", [](Settings& s) { AppSettings::setShown(s, ServiceId::claude, false); },
         "X –", "X 100%", "Codex: Cargando…"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = recorder.labels.size();
        c.change(rig.settings);
        // No refresh runs: the text changes because the setting did.
        ASSERT_TRUE(spinUntil([&] {
            return recorder.labels.size() > before && recorder.labels.last() == c.label;
        })) << "last label heard: "
            << (recorder.labels.isEmpty() ? "" : recorder.labels.last().toStdString());
        EXPECT_EQ(label(), c.label);
        EXPECT_EQ(property("XAyatanaLabelGuide").toString().toStdString(), c.guide);
        EXPECT_EQ(toolTip().description.toStdString(), c.toolTip);
    }
    EXPECT_EQ(rig.claudeFetches, 1);
    EXPECT_GE(recorder.toolTips, static_cast<int>(cases.size()));
    EXPECT_GE(recorder.icons, static_cast<int>(cases.size()));
}

// Hosts render the tooltip as markup: a vendor's title reaches it as text, its controls gone.
TEST_F(TrayOnBus, TheTooltipShowsAVendorsTitleAsTextAndNothingElse) {
    startWatcher();
    TrayAppRig& rig = startApp();
    ServiceUsage hostile = usageUsing("claude-session", 37, rig.clock.now());
    hostile.rows[0].title = "<b>Sesión</b> & \x1b[31m\nrojo";
    hostile.warnings = {"aviso <i>\x07</i>"};
    rig.setAnswers(hostile, ServiceUsage{});
    rig.app->store().refresh();
    rig.settle();
    EXPECT_EQ(toolTip().description,
              "Claude Code · &lt;b&gt;Sesión&lt;/b&gt; &amp; \uFFFD[31m\uFFFDrojo: 63 % restante · "
              "se reinicia en 1h 0m\nClaude Code · Aviso: aviso &lt;i&gt;\uFFFD&lt;/i&gt;\nCodex: "
              "Cargando…");
}

TEST_F(TrayOnBus, ASettingsFileThatDoesNotParseIsALineOfTheTooltipAndIsLeftAlone) {
    startWatcher();
    TrayAppRig& rig = startApp();
    const std::string typo = "{\"hasShownWelcome\": true,}";
    rig.home.write(".config/tarvenix/settings.json", typo);
    rig.app->store().refresh();
    rig.settle();
    const std::string warning = "Aviso: no pude leer los ajustes de " +
                                rig.settings.path().string() +
                                " (línea 1): sobra una coma antes de «}»; uso los valores por "
                                "omisión.";
    EXPECT_TRUE(toolTip().description.toStdString().ends_with("\n" + warning))
        << toolTip().description.toStdString();
    EXPECT_EQ(rig.home.read(".config/tarvenix/settings.json"), typo);

    rig.home.write(".config/tarvenix/settings.json", "{\"hasShownWelcome\": true}");
    rig.app->store().refresh();
    rig.settle();
    EXPECT_EQ(toolTip().description.toStdString().find("Aviso"), std::string::npos);
}

// An entry of the accounts setting that is not an account: one line, until it is mended.
TEST_F(TrayOnBus, AnAccountEntryThatIsIgnoredIsALineOfTheTooltip) {
    startWatcher();
    TrayAppRig& rig = startApp();
    ASSERT_TRUE(rig.settings.write("accounts", nlohmann::json::array({{{"service", "claude"}}})));
    rig.app->store().refresh();
    rig.settle();
    EXPECT_TRUE(toolTip().description.toStdString().ends_with(
        "\nAviso: la cuenta 1 del ajuste accounts no dice su carpeta; no la uso."))
        << toolTip().description.toStdString();

    ASSERT_TRUE(rig.settings.write("accounts", nlohmann::json::array()));
    rig.app->store().refresh();
    rig.settle();
    EXPECT_EQ(toolTip().description.toStdString().find("Aviso"), std::string::npos);
}

TEST_F(TrayOnBus, TheLabelFollowsTheStoreAndKeepsItsValuesDuringARefresh) {
    startWatcher();
    TrayAppRig& rig = startApp();
    SignalRecorder recorder;
    connectRecorder(recorder);
    ASSERT_EQ(label(), "C 63% · X –");

    rig.setAnswers(usageUsing("claude-session", 90, rig.clock.now()),
                   usageUsing("codex-primary", 120, rig.clock.now()));
    rig.app->store().refresh();
    rig.settle();
    EXPECT_EQ(label(), "C 10% · X 0%");
    // While the refresh ran the old values stayed; then both records arrived together, so the
    // text changed once, straight to its new value. The start of the refresh, which left the
    // text alone, sent nothing.
    EXPECT_EQ(recorder.labels, QStringList({"C 10% · X 0%"}));
}

// Whether the largest picture of a pixmap property has red in it.
bool redIn(const QVariant& pixmapProperty) {
    ui::SniIconPixmapList pixmaps;
    pixmapProperty.value<QDBusArgument>() >> pixmaps;
    if (pixmaps.isEmpty()) return false;
    const ui::SniIconPixmap& largest = pixmaps.last();
    for (qsizetype i = 0; i + 3 < largest.argb.size(); i += 4) {
        const auto alpha = static_cast<uchar>(largest.argb[i]);
        const auto r = static_cast<uchar>(largest.argb[i + 1]);
        const auto g = static_cast<uchar>(largest.argb[i + 2]);
        if (alpha == 255 && r > 200 && g < 100) return true;
    }
    return false;
}

TEST_F(TrayOnBus, AsksForAttentionWhileALimitHasATenthLeft) {
    startWatcher();
    TrayAppRig& rig = startApp();
    EXPECT_EQ(property("Status").toString(), "Active");
    SignalRecorder recorder;
    connectRecorder(recorder);

    rig.setAnswers(usageUsing("claude-session", 90, rig.clock.now()), ServiceUsage{});
    rig.app->store().refresh();
    rig.settle();
    EXPECT_EQ(property("Status").toString(), "NeedsAttention");
    // The main picture itself turns into the red gauge, and the attention picture is the same.
    for (const char* name : {"IconPixmap", "AttentionIconPixmap"})
        EXPECT_TRUE(redIn(property(QString::fromLatin1(name)))) << name;
    EXPECT_EQ(property("IconName").toString(), "tarvenix-attention");
    EXPECT_EQ(property("AttentionIconName").toString(), "tarvenix-attention");

    // Hiding the service that asked ends it at once, and hosts hear of the new main picture.
    const int icons = recorder.icons;
    AppSettings::setShown(rig.settings, ServiceId::claude, false);
    EXPECT_TRUE(spinUntil([&] { return property("Status").toString() == "Active"; }));
    EXPECT_TRUE(spinUntil([&] { return recorder.icons > icons; }));
    for (const char* name : {"IconPixmap", "AttentionIconPixmap"})
        EXPECT_FALSE(redIn(property(QString::fromLatin1(name)))) << name;
    EXPECT_EQ(property("IconName").toString(), "tarvenix-symbolic");
    EXPECT_EQ(property("AttentionIconName").toString(), "tarvenix-symbolic");
}

TEST_F(TrayOnBus, ActivateTogglesThePanelUnderThePoint) {
    startWatcher();
    TrayAppRig& rig = startApp();
    ui::PanelWindow& panel = rig.app->panel();
    ASSERT_FALSE(panel.isVisible());

    call(ui::StatusNotifierItem::kItemPath, kItemInterface, QStringLiteral("Activate"), {400, 10});
    ASSERT_TRUE(spinUntil([&] { return panel.isVisible(); }));
    EXPECT_TRUE(panel.isPopup());
    EXPECT_EQ(panel.width(), 360);
    // Centred under the point, its top at the point.
    EXPECT_EQ(panel.geometry().left(), 400 - 360 / 2);
    EXPECT_EQ(panel.geometry().top(), 10);

    // The same call again: the second click on the item closes it.
    call(ui::StatusNotifierItem::kItemPath, kItemInterface, QStringLiteral("Activate"), {400, 10});
    EXPECT_TRUE(spinUntil([&] { return !panel.isVisible(); }));

    // A second start of the program opens it where the item last opened it.
    rig.app->openPanelOnRequest();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.geometry().topLeft(), QPoint(400 - 360 / 2, 10));
}

TEST_F(TrayOnBus, TheMenuHoldsTheFourEntriesAndALineBeforeSalir) {
    startWatcher();
    TrayAppRig& rig = startApp();

    const ui::DBusMenuLayoutItem root = menuLayout();
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value("children-display").toString(), "submenu");
    QStringList labels;
    for (const ui::DBusMenuLayoutItem& child : root.children) {
        labels << child.properties.value("label").toString();
        if (child.properties.value("type") != "separator") {
            EXPECT_TRUE(child.properties.value("enabled").toBool());
        }
        EXPECT_TRUE(child.children.isEmpty());
    }
    ASSERT_EQ(labels, QStringList({"Límites", "Actualizar ahora", "Ajustes", "", "Salir"}));
    // A line sets "Salir" apart.
    EXPECT_EQ(root.children[3].properties.value("type").toString(), "separator");

    clickMenuEntry(root.children[0].id);
    EXPECT_TRUE(spinUntil([&] { return rig.app->panel().isVisible(); })) << "Límites";
    rig.app->panel().close();

    const int fetchesBefore = rig.claudeFetches;
    clickMenuEntry(root.children[1].id);
    EXPECT_TRUE(spinUntil([&] { return rig.claudeFetches == fetchesBefore + 1; }))
        << "Actualizar ahora";
    rig.settle();

    clickMenuEntry(root.children[2].id);
    EXPECT_TRUE(spinUntil([&] {
        return rig.app->settingsWindow() && rig.app->settingsWindow()->isVisible();
    })) << "Ajustes";

    clickMenuEntry(root.children[4].id);
    EXPECT_TRUE(spinUntil([&] { return rig.quits == 1; })) << "Salir";

    // Hosts built on the GLib menu client send their clicks in groups.
    rig.app->panel().close();
    ui::DBusMenuEventList events{
        {root.children[0].id, QStringLiteral("clicked"), QDBusVariant(QVariant::fromValue(0)), 0u}};
    const QDBusMessage group = call(ui::StatusNotifierItem::kMenuPath, kMenuInterface,
                                    QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
    EXPECT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
    EXPECT_TRUE(spinUntil([&] { return rig.app->panel().isVisible(); })) << "Límites, in a group";
}

TEST_F(TrayOnBus, TheMenuAnswersUnknownItemsWithAnError) {
    startWatcher();
    startApp();
    const QDBusMessage layout = call(ui::StatusNotifierItem::kMenuPath, kMenuInterface,
                                     QStringLiteral("GetLayout"), {42, -1, QStringList()});
    EXPECT_EQ(layout.type(), QDBusMessage::ErrorMessage);
    const QDBusMessage event =
        call(ui::StatusNotifierItem::kMenuPath, kMenuInterface, QStringLiteral("Event"),
             {42, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    EXPECT_EQ(event.type(), QDBusMessage::ErrorMessage);
    // Only the requested properties come back.
    const QDBusMessage one = call(ui::StatusNotifierItem::kMenuPath, kMenuInterface,
                                  QStringLiteral("GetLayout"), {0, 1, QStringList({"label"})});
    ASSERT_EQ(one.type(), QDBusMessage::ReplyMessage);
    ui::DBusMenuLayoutItem root;
    one.arguments().at(1).value<QDBusArgument>() >> root;
    ASSERT_EQ(root.children.size(), 5);
    EXPECT_EQ(root.children[4].properties.keys(), QStringList({"label"}));
}

TEST_F(TrayOnBus, WithoutAnyTrayThePanelIsAnOrdinaryWindowAndATrayIsTakenWhenItAppears) {
    TrayAppRig& rig = startApp();
    EXPECT_EQ(rig.app->tray().mode(), ui::TrayController::Mode::none);
    EXPECT_TRUE(rig.app->panel().isVisible());
    EXPECT_FALSE(rig.app->panel().isPopup());
    EXPECT_TRUE(watcher_.registrations.isEmpty());

    startWatcher();
    ASSERT_TRUE(spinUntil([&] { return watcher_.registrations.size() == 1; }));
    EXPECT_EQ(rig.app->tray().mode(), ui::TrayController::Mode::statusNotifier);
    EXPECT_EQ(label(), "C 63% · X –");
}

}  // namespace
}  // namespace tarvenix::testing

#include "status_notifier_item_test.moc"
