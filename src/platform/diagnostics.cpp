#include "platform/diagnostics.h"

#include <chrono>
#include <utility>

#include "model/format_util.h"
#include "model/printable_text.h"

namespace tarvenix {

namespace {

// "2026-12-18T18:27:53.123Z": UTC, so lines from two processes sort together.
std::string timestamp() {
    using namespace std::chrono;
    const auto millis = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return FormatUtil::iso8601Fractional(static_cast<double>(millis) / 1000.0);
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
