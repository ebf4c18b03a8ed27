#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QDBusConnection>

#include "entry/modes.h"
#include "entry/program_context.h"
#include "entry/qt_platform_choice.h"
#include "platform/login_item.h"
#include "platform/settings.h"
#include "platform/x_display.h"
#include "ui/single_instance.h"
#include "ui/tarvenix_app.h"
#include "update/update_checker.h"

namespace tarvenix::Entry {

namespace {

std::optional<std::string> environmentValue(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

QtPlatformChoice choosePlatform() {
    const bool preferNative =
        Settings(Settings::defaultPath()).readBool(kPreferNativeWaylandKey).value_or(false);
    return chooseQtPlatform(environmentValue, preferNative, [] {
        return xDisplayAnswers(environmentValue("DISPLAY").value_or(""));
    });
}

}  // namespace

int runAppMode(int argc, char** argv) {
    QtPlatformChoice platform = choosePlatform();
    // An argument rather than QT_QPA_PLATFORM, which the programs started from here (the web
    // browser) would inherit. It goes first, so a `-platform` the user gave, read later, wins.
    std::vector<char*> arguments(argv, argv + argc);
    std::string platformFlag = "-platform";
    if (!platform.platform.empty()) {
        arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1),
                         {platformFlag.data(), platform.platform.data()});
    }
    int argumentCount = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QApplication application(argumentCount, arguments.data());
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
    context.platform().diagnostics.debug(
        "plataforma " + QGuiApplication::platformName().toStdString() + ": " + platform.reason);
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
        {},
        QDBusConnection::sessionBus(),
        context.platform().folders,
    });
    instance.onOpenPanelRequested = [&app] { app.openPanelOnRequest(); };
    app.start();
    return QApplication::exec();
}

}  // namespace tarvenix::Entry
