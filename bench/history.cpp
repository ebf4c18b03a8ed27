// The usage history's costs on a file of 90 days of 5-minute samples of 6 rows: its size, the
// processor time of recording one fetch, the reads that give a fetch's rows their windows, and
// the painting of a row with and without its window. Prints figures; passes or fails nothing.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "history/history_recorder.h"
#include "history/projection.h"
#include "history/usage_history.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/settings.h"
#include "ui/panel/limit_row_view.h"

namespace {

using namespace tarvenix;

// Now, so that `tarvenix --history --since 7d` on the file reads the last seven days of it.
const Instant kNow = static_cast<double>(std::time(nullptr));
constexpr double kStep = 300;
constexpr int kDays = 90;
constexpr int kRuns = 51;

class StillClock final : public Clock {
  public:
    Instant now() const override { return at; }
    void sleepFor(std::chrono::milliseconds) const override {}
    Instant at = kNow;
};

double cpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wallMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct RowShape {
    const char* service;
    const char* id;
    const char* title;
    double window;
};
const std::vector<RowShape> kRows = {
    {"claude", "claude-5h", "Sesión de 5 h", 18'000},
    {"claude", "claude-7d", "Semanal · Todos los modelos", 604'800},
    {"claude", "claude-7d-opus", "Semanal · Fable", 604'800},
    {"codex", "codex-primary", "Sesión de 5 h", 18'000},
    {"codex", "codex-secondary", "Semanal", 604'800},
    {"codex", "codex-credits", "Créditos", 0},
};

// The used percent of a row at `at`: rising through each window, starting again at its reset.
LimitRow rowAt(const RowShape& shape, Instant at) {
    LimitRow row{.id = shape.id, .title = shape.title};
    if (shape.window > 0) {
        const double start = at - std::fmod(at, shape.window);
        row.resetsAt = start + shape.window;
        row.windowSeconds = shape.window;
        row.usedPercent = std::round(100 * (at - start) / shape.window);
    } else {
        row.usedPercent = 12;
    }
    return row;
}

double paintMilliseconds(const LimitRow& row) {
    ui::LimitRowView view(row, kNow, PercentMode::remaining);
    view.resize(328, view.sizeHint().height());
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const double start = cpuMilliseconds();
        view.render(&image);
        times.push_back(cpuMilliseconds() - start);
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_history STATE_FOLDER\n");
        return 2;
    }
    const std::filesystem::path file = std::filesystem::path(argv[1]) / "history.sqlite3";
    std::filesystem::remove(file);

    // The 90 days, written as the fetches would have left them, in one go.
    {
        auto history = UsageHistory::open(file, kNow, {}).history;
        if (!history) return 1;
        std::vector<HistorySample> samples;
        for (Instant at = kNow - kDays * 86'400.0; at < kNow; at += kStep) {
            for (const RowShape& shape : kRows) {
                const LimitRow row = rowAt(shape, at);
                samples.push_back({shape.service, "", row.id, row.title, row.usedPercent,
                                   row.resetsAt, row.windowSeconds, at});
            }
        }
        history->record(samples, kNow, kDays);
        std::printf("samples written: %zu\n", samples.size());
    }

    StillClock clock;
    Settings settings(std::filesystem::path(argv[1]) / "settings.json");
    HistoryRecorder recorder(file, settings, clock, Diagnostics::none());
    std::vector<double> recordTimes;
    std::vector<double> attachTimes;
    std::size_t points = 0;
    for (int i = 0; i < kRuns; ++i) {
        clock.at = kNow + i * kStep;
        for (const char* service : {"claude", "codex"}) {
            ServiceUsage usage;
            usage.updatedAt = clock.at;
            for (const RowShape& shape : kRows)
                if (std::string(shape.service) == service)
                    usage.rows.push_back(rowAt(shape, clock.at));
            double start = cpuMilliseconds();
            recorder.take(service, usage);
            recordTimes.push_back(cpuMilliseconds() - start);
            // A process's first read of the windows, as a one-shot mode makes it.
            HistoryRecorder fresh(file, settings, clock, Diagnostics::none());
            ServiceUsage again = usage;
            start = cpuMilliseconds();
            fresh.attach(service, again);
            attachTimes.push_back(cpuMilliseconds() - start);
            for (const LimitRow& row : again.rows) points = std::max(points, row.history.size());
        }
    }
    std::printf(
        "recording one service's fetch in the tray (3 rows, with their windows): %.3f ms "
        "CPU (median)\n",
        median(recordTimes));
    std::printf(
        "a process's first read of one service's windows (3 rows, up to %zu points): "
        "%.3f ms CPU\n",
        points, median(attachTimes));

    std::vector<double> exportTimes;
    for (int i = 0; i < kRuns; ++i) {
        const double start = wallMilliseconds();
        auto history = UsageHistory::openForReading(file);
        const auto week = history->samples(clock.at - 7 * 86'400.0, std::nullopt);
        exportTimes.push_back(wallMilliseconds() - start);
    }
    std::printf("reading 7 days of samples in-process: %.3f ms (median)\n", median(exportTimes));

    std::error_code error;
    std::uintmax_t bytes = std::filesystem::file_size(file, error);
    for (const char* suffix : {"-wal", "-shm"}) {
        auto side = file;
        side += suffix;
        bytes += std::filesystem::exists(side) ? std::filesystem::file_size(side) : 0;
    }
    std::printf("file after 90 days of 6 rows: %.2f MB (with its WAL)\n", bytes / 1e6);

    QApplication app(argc, argv);
    LimitRow week = rowAt(kRows[1], clock.at);
    LimitRow withHistory = week;
    auto history = UsageHistory::openForReading(file);
    withHistory.history = Projection::currentWindow(
        history->windowSamples("claude", "", week.id, *week.resetsAt - *week.windowSeconds));
    const double without = paintMilliseconds(week);
    const double with = paintMilliseconds(withHistory);
    std::printf("painting a weekly row: %.3f ms without, %.3f ms with its %zu-point window\n",
                without, with, withHistory.history.size());
    return 0;
}
