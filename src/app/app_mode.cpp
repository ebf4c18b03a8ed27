#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QThreadPool>

#include "app/app_modes.h"
#include "app/exit_deadline.h"
#include "app/qt_messages.h"
#include "app/qt_platform_choice.h"
#include "app/x_display.h"
#include "platform/login_item.h"
#include "platform/output.h"
#include "platform/runtime_folder.h"
#include "platform/settings.h"
#include "program/program_context.h"
#include "report/machine_answer.h"
#include "report/terminal_texts.h"
#include "settings/app_settings.h"
#include "ui/qt_executor.h"
#include "ui/qt_translations.h"
#include "ui/single_instance.h"
#include "ui/tarvenix_app.h"
#include "ui/tray/tray_controller.h"

namespace tarvenix::Entry {

namespace {

// Long enough for a fetch to see the abort and a file write to finish.
constexpr std::chrono::milliseconds kQuitGrace{3000};

std::optional<std::string> environmentValue(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

QtPlatformChoice choosePlatform(const Settings& settings) {
    return chooseQtPlatform(environmentValue, AppSettings::preferNativeWayland(settings), [] {
        return xDisplayAnswers(environmentValue("DISPLAY").value_or(""));
    });
}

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
    // Before Qt: its platform is chosen from the settings.
    ProgramContext context(diagnostics, KeyringPrompts::whenAsked);
    QtPlatformChoice platform = choosePlatform(context.settings());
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
    // The desktop entry, named after the AppStream component; Wayland takes it as the app id.
    QApplication::setDesktopFileName(QStringLiteral("io.github.tarvenix.Tarvenix"));
    ui::installQtTranslations(application);
    // The program lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's painting borrows the global pool's threads; left to Qt's default they outlive a
    // repaint by half a minute, so a panel shown as a window would keep them across every tick.
    QThreadPool::globalInstance()->setExpiryTimeout(ui::QtExecutor::kWorkerExpiryMs);

    const RuntimeFolder runtime = runtimeFolderForTray();
    if (!runtime.problem.empty()) diagnostics.warning(runtime.problem);
    ui::SingleInstance instance(QString::fromStdString(runtime.path.string()), nullptr,
                                runtime.madeForThisRun);
    if (!instance.claim()) {
        diagnostics.debug("ya hay un programa de la bandeja; se le pide que abra su panel");
        instance.askRunningToOpenPanel();
        return 0;
    }

    diagnostics.debug("plataforma " + QGuiApplication::platformName().toStdString() + ": " +
                      platform.reason);
    LoginItem loginItem = LoginItem::forRunningProgram();
    ui::TarvenixApp app(ui::TarvenixApp::Dependencies{
        .settings = context.settings(),
        .keyring = context.keyring(),
        .home = context.platform().home,
        .loginItem = loginItem,
        .storeDependencies =
            [&context](Executor& executor) { return context.storeDependencies(executor); },
        .checkForUpdate = [&context] { return context.checkForUpdate(); },
        .openUrl = {},
        // Requests in flight end now and a new start may take over at once; the event loop
        // ends, and the workers are waited for only while they finish what they already began.
        .quit =
            [&context, &instance] {
                instance.release();
                context.abortRequests();
                QApplication::quit();
            },
        .bus = QDBusConnection::sessionBus(),
        .folders = context.platform().folders,
        .diagnostics = diagnostics,
    });
    QObject::connect(&instance, &ui::SingleInstance::openPanelRequested, &app,
                     &ui::TarvenixApp::openPanelOnRequest);
    instance.answerQuestion = [&app, &context](MachineKind kind) {
        UsageRecords records{app.store().accounts(), true};
        useTerminalTexts(records);
        for (AccountUsage& entry : records.accounts) context.attachHistory(entry);
        MachineAnswer answer =
            machineAnswer(kind, records, context.settings(), context.clock().now());
        // What a run of its own would have said first, from the settings it reads.
        std::string first;
        if (auto unreadable = AppSettings::unreadableWarning(context.settings()))
            first += "Aviso: " + *unreadable + "\n";
        for (const std::string& warning : context.accounts().warnings)
            first += "Aviso: " + warning + "\n";
        answer.err = first + answer.err;
        return MachineExchange::encode(answer);
    };
    app.start();
    diagnostics.debug(trayHostLine(app.tray().mode()));
    const int status = QApplication::exec();
    // "Salir" has been chosen: what the workers still do may take this long, not forever.
    endWithin(kQuitGrace, status);
    return status;
}

}  // namespace tarvenix::Entry
