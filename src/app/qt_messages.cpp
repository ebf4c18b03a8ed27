#include "app/qt_messages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QString>
#include <QtGlobal>

#include "platform/diagnostics.h"

namespace tarvenix::Entry {

namespace {

// Qt's handler is a plain function, so the sink it writes to has to be reachable from one.
const Diagnostics* routedTo = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const std::string text = std::string("qt") +
                             (context.category ? std::string(" ") + context.category : "") + ": " +
                             message.toStdString();
    if (type == QtFatalMsg) {
        if (message.contains(QStringLiteral("platform plugin"))) {
            if (routedTo) routedTo->debug(text);
            std::fprintf(stderr, "%s\n", kNoDisplayLine);
            std::fflush(stderr);
            std::_Exit(1);
        }
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        return;  // Qt aborts after a fatal message
    }
    if (!routedTo) return;
    if (type == QtCriticalMsg)
        routedTo->warning(text);
    else
        routedTo->debug(text);
}

}  // namespace

void routeQtMessages(const Diagnostics& diagnostics) {
    routedTo = &diagnostics;
    qInstallMessageHandler(handle);
}

}  // namespace tarvenix::Entry
