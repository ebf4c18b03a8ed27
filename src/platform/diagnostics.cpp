#include "platform/diagnostics.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "model/printable_text.h"

namespace tarvenix {

namespace {

// "2026-12-18T18:27:53.123Z": UTC, so lines from two processes sort together.
std::string timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // Room for every field at its widest int, so no field can ever be cut short.
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

}  // namespace

Diagnostics::Diagnostics(bool verbose, Sink sink)
    : verbose_(verbose), silent_(false), sink_(std::move(sink)) {}

const Diagnostics& Diagnostics::none() {
    static const Diagnostics silent;
    return silent;
}

void Diagnostics::debug(std::string_view text) const {
    if (verbose_) write("debug", text);
}

void Diagnostics::warning(std::string_view text) const { write("warning", text); }

void Diagnostics::write(std::string_view level, std::string_view text) const {
    if (silent_) return;
    // A line may quote what a server or a file said.
    std::string line =
        timestamp() + " tarvenix " + std::string(level) + ": " + PrintableText::clean(text);
    if (sink_) {
        sink_(line);
        return;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace tarvenix
