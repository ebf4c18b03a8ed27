#include "claude/percent_encoding.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tarvenix::PercentEncoding {

namespace {

void appendEscaped(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char byte : bytes) {
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
}

bool isAlphanumeric(UChar32 codePoint) {
    return (U_GET_GC_MASK(codePoint) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace

std::string encodeAllButAlphanumerics(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 3);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    std::int32_t index = 0;
    while (index < length) {
        const std::int32_t start = index;
        UChar32 codePoint = 0;
        U8_NEXT(bytes, index, length, codePoint);
        std::string_view sequence = utf8.substr(start, index - start);
        // An ill-formed sequence comes back as a negative code point and is escaped byte by byte.
        if (codePoint >= 0 && isAlphanumeric(codePoint)) {
            out += sequence;
        } else {
            appendEscaped(out, sequence);
        }
    }
    return out;
}

}  // namespace tarvenix::PercentEncoding
