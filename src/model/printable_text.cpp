#include "model/printable_text.h"

#include <optional>

namespace tarvenix::PrintableText {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The code point of the well-formed UTF-8 sequence at the start of `text` and its length; 0 for
// a byte that does not start one (overlong forms and surrogates included).
std::size_t decode(std::string_view text, char32_t& point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    if (point < min || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

bool isControl(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) ||  // C0, DEL, C1
           (point >= 0x202A && point <= 0x202E) ||              // embeddings and overrides
           (point >= 0x2066 && point <= 0x2069) ||              // isolates
           point == 0x2028 || point == 0x2029;                  // line and paragraph separators
}

void cleanInPlace(std::optional<std::string>& text) {
    if (text) *text = clean(*text);
}

}  // namespace

std::string clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t point = 0;
        const std::size_t length = decode(text, point);
        if (length == 0) {
            out += kReplacement;
            text.remove_prefix(1);
            continue;
        }
        if (isControl(point))
            out += kReplacement;
        else
            out += text.substr(0, length);
        text.remove_prefix(length);
    }
    return out;
}

ServiceUsage clean(const ServiceUsage& usage) {
    ServiceUsage cleaned = usage;
    cleanInPlace(cleaned.planBadge);
    cleanInPlace(cleaned.error);
    for (std::string& warning : cleaned.warnings) warning = clean(warning);
    for (LimitRow& row : cleaned.rows) {
        row.id = clean(row.id);
        row.title = clean(row.title);
        cleanInPlace(row.detail);
    }
    return cleaned;
}

std::string escapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace tarvenix::PrintableText
