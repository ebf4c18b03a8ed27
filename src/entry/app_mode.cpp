#include <QApplication>
#include <QDBusConnection>

#include "entry/modes.h"
#include "entry/output.h"
#include "entry/program_context.h"
#include "entry/qt_messages.h"
#include "entry/records_exchange.h"
#include "platform/login_item.h"
#include "ui/single_instance.h"
#include "ui/tarvenix_app.h"
#include "ui/tray_controller.h"

namespace tarvenix::Entry {

namespace {

// Qt finds a platform on its own from these; with none of them set it could only abort.
bool mayReachADisplay(int argc, char** argv) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-platform" || argument == "--platform" ||
            argument.startsWith("-platform=") || argument.startsWith("--platform="))
            return true;
    }
    return false;
}

const char* trayHostLine(ui::TrayController::Mode mode) {
    switch (mode) {
        case ui::TrayController::Mode::statusNotifier:
            return "bandeja: elemento StatusNotifierItem registrado en el panel";
        case ui::TrayController::Mode::systemTray:
            return "bandeja: icono XEmbed en la bandeja del sistema";
        case ui::TrayController::Mode::none:
            break;
    }
    return "bandeja: el panel no tiene bandeja; el panel de límites se abre como ventana";
}

}  // namespace

int runAppMode(int argc, char** argv, const Diagnostics& diagnostics) {
    if (!mayReachADisplay(argc, argv)) {
        writeAll(stderr, std::string(kNoDisplayLine) + "\n");
        return 1;
    }
    routeQtMessages(diagnostics);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvenix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvenix"));
    QApplication::setDesktopFileName(QStringLiteral("tarvenix"));
    // The program lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    ui::SingleInstance instance(ui::SingleInstance::defaultFolder());
    if (!instance.claim()) {
        diagnostics.debug("ya hay un programa de la bandeja; se le pide que abra su panel");
        instance.askRunningToOpenPanel();
        return 0;
    }

    ProgramContext context(diagnostics);
    LoginItem loginItem = LoginItem::forRunningProgram();
    ui::TarvenixApp app(ui::TarvenixApp::Dependencies{
        context.settings(),
        context.keyring(),
        context.platform().home,
        loginItem,
        [&context](Executor& executor) { return context.storeDependencies(executor); },
        [&context] { return context.checkForUpdate(); },
        {},
        {},
        QDBusConnection::sessionBus(),
    });
    instance.onOpenPanelRequested = [&app] { app.openPanelOnRequest(); };
    instance.answerRecords = [&app] {
        return encodeRecords(app.store().claude(), app.store().codex());
    };
    app.start();
    diagnostics.debug(trayHostLine(app.tray().mode()));
    return QApplication::exec();
}

}  // namespace tarvenix::Entry
