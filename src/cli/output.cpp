#include "cli/output.h"

namespace tarvenix::Entry {

bool writeAll(std::FILE* stream, std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // The flush is where a full disk or a closed pipe shows itself.
    return (std::fflush(stream) == 0) && written && !std::ferror(stream);
}

}  // namespace tarvenix::Entry
