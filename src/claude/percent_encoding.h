#pragma once

#include <string>
#include <string_view>

namespace tarvenix::PercentEncoding {

// Keeps every Unicode letter, mark and number (general categories L, M, N) of the UTF-8 text as
// it is and writes every other character as "%XX" per UTF-8 byte, hex digits in upper case.
// Bytes that are not valid UTF-8 are written as "%XX" too, one by one.
std::string encodeAllButAlphanumerics(std::string_view utf8);

}  // namespace tarvenix::PercentEncoding
