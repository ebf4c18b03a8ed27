#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QEventLoop>
#include <QImage>

#include "entry/modes.h"
#include "entry/program_context.h"
#include "store/usage_store.h"
#include "ui/panel_renderer.h"
#include "ui/qt_executor.h"

namespace tarvenix::Entry {
namespace {

constexpr qreal kScale = 2.0;
// Qt maps PNG quality to the zlib level; 80 gives level 1, which deflates the panel's large flat
// areas nearly as small as the default level in a fraction of the time.
constexpr int kPngQuality = 80;

void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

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

}  // namespace

int runSnapshotMode(int argc, char** argv, const std::string& path) {
    // Without any display Qt's default platform aborts; the picture needs none.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ProgramContext context;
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

    const QByteArray png = renderPng(store, context.settings());
    if (png.isEmpty()) {
        printLine("No pude renderizar el snapshot");
        return 0;
    }
    // One plain write that replaces the file; a failure to write is not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(png.constData(), png.size());
    }
    out.close();
    printLine("Snapshot: " + path);
    return 0;
}

}  // namespace tarvenix::Entry
