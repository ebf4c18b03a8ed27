#pragma once

#include <string>
#include <string_view>

namespace tarvenix {

// The SHA-256 of the bytes in lower-case hexadecimal (64 digits). Used to name things after a
// path, and to recognise a refresh token again without keeping the token itself.
std::string sha256Hex(std::string_view bytes);

}  // namespace tarvenix
