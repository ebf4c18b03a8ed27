#pragma once

#include <cstdio>
#include <string_view>

namespace tarvenix {

// Writes and flushes; false when any of it did not reach the stream (a full disk, a closed pipe).
// Inline, so the program's front can use it without linking the core.
inline bool writeAll(std::FILE* stream, std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // The flush is where a full disk or a closed pipe shows itself.
    return (std::fflush(stream) == 0) && written && !std::ferror(stream);
}

}  // namespace tarvenix
