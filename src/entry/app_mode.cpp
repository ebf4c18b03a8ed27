#include <QApplication>
#include <QDBusConnection>
#include <QThreadPool>

#include "entry/modes.h"
#include "entry/program_context.h"
#include "platform/login_item.h"
#include "ui/qt_executor.h"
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
    // Qt's painting borrows the global pool's threads; left to Qt's default they outlive a
    // repaint by half a minute, so a panel shown as a window would keep them across every tick.
    QThreadPool::globalInstance()->setExpiryTimeout(ui::QtExecutor::kWorkerExpiryMs);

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
