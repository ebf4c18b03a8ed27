#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QEventLoop>
#include <QImage>

#include "app/app_modes.h"
#include "app/picture_file.h"
#include "app/qt_messages.h"
#include "platform/output.h"
#include "program/program_context.h"
#include "report/machine_report.h"
#include "store/usage_store.h"
#include "ui/panel/panel_renderer.h"
#include "ui/qt_executor.h"

namespace tarvenix::Entry {
namespace {

constexpr qreal kScale = 2.0;
// Qt maps PNG quality to the zlib level; 80 gives level 1, which deflates the panel's large flat
// areas nearly as small as the default level in a fraction of the time.
constexpr int kPngQuality = 80;

// The PNG bytes of the panel as it stands, or nothing when drawing or encoding failed.
QByteArray renderPng(UsageStore& store, Settings& settings) {
    QImage image = ui::renderPanelImage(store, settings, kScale);
    if (image.isNull()) {
        return {};
    }
    // Drawn over the opaque window colour, every pixel is opaque: written without alpha, the
    // encoder has a quarter less to compress.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG", kPngQuality)) {
        return {};
    }
    return bytes;
}

bool isStandardOutput(const std::string& path) {
    struct stat named {};
    struct stat out {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

}  // namespace

int runSnapshotMode(int argc, char** argv, const std::string& path,
                    const Diagnostics& diagnostics) {
    // The picture never needs a display, and one that is set but does not answer must not stop
    // it; a platform the user chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    routeQtMessages(diagnostics);
    QApplication application(argc, argv);
    ProgramContext context(diagnostics);
    ui::QtExecutor executor;
    UsageStore store(context.storeDependencies(executor));

    // This refresh is the one that fetches; the store's own first refresh, queued behind it,
    // finds it running and returns at once.
    QEventLoop loop;
    bool refreshed = false;
    store.refresh([&] {
        refreshed = true;
        loop.quit();
    });
    if (!refreshed) {
        loop.exec();
    }
    writeAll(stderr, warningLines({store.accounts()}));

    const QByteArray png = renderPng(store, context.settings());
    if (png.isEmpty()) {
        writeAll(stdout, "No pude renderizar el snapshot\n");
        return 1;
    }
    if (!replaceFileWhole(path, std::string_view(png.constData(), png.size()))) {
        writeAll(stdout, "No pude guardar el snapshot en " + path + "\n");
        return 1;
    }
    // The picture went to standard output itself (`--snapshot /dev/stdout | …`): a line after it
    // would spoil it.
    if (isStandardOutput(path)) return 0;
    return writeAll(stdout, "Snapshot: " + path + "\n") ? 0 : 1;
}

}  // namespace tarvenix::Entry
