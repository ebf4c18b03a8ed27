#pragma once

#include <cstdio>
#include <string_view>

namespace tarvenix::Entry {

// Writes and flushes; false when any of it did not reach the stream (a full disk, a closed pipe).
bool writeAll(std::FILE* stream, std::string_view text);

}  // namespace tarvenix::Entry
