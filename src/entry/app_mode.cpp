#include <QApplication>
#include <QDBusConnection>

#include "entry/modes.h"
#include "entry/program_context.h"
#include "platform/login_item.h"
#include "ui/single_instance.h"
#include "ui/tarvenix_app.h"
#include "update/update_checker.h"

namespace tarvenix::Entry {

int runAppMode(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvenix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvenix"));
    QApplication::setDesktopFileName(QStringLiteral("tarvenix"));
    // The program lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    ui::SingleInstance instance(ui::SingleInstance::defaultFolder());
    if (!instance.claim()) {
        instance.askRunningToOpenPanel();
        return 0;
    }

    ProgramContext context;
    LoginItem loginItem = LoginItem::forRunningProgram();
    ui::TarvenixApp app(ui::TarvenixApp::Dependencies{
        context.settings(),
        context.keyring(),
        context.platform().home,
        loginItem,
        [&context](Executor& executor) { return context.storeDependencies(executor); },
        [&context] {
            return UpdateChecker::check(context.http(), context.settings(), context.clock());
        },
        {},
        // Requests in flight end now and a new start may take over at once; the event loop
        // ends, and the workers are waited for only while they finish what they already began.
        [&context, &instance] {
            instance.release();
            context.abortRequests();
            QApplication::quit();
        },
        QDBusConnection::sessionBus(),
    });
    instance.onOpenPanelRequested = [&app] { app.openPanelOnRequest(); };
    app.start();
    return QApplication::exec();
}

}  // namespace tarvenix::Entry
