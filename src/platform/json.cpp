#include "platform/json.h"

#include <optional>
#include <string>

namespace tarvenix::Json {

namespace {

// The value of the four hex digits at `at`, or -1 when they are not four hex digits.
int hexQuad(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

// The library refuses a whole document for one unpaired half, a fault of one title that would
// cost every other member. Escapes are followed through strings only, so that `"\\ud800"` (an
// escaped backslash) is left alone.
std::optional<std::string> replaceLoneSurrogates(std::string_view bytes) {
    std::optional<std::string> repaired;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\' || i + 1 >= bytes.size()) continue;
        if (bytes[i + 1] != 'u') {
            ++i;  // the escaped character, whatever it is
            continue;
        }
        const int unit = hexQuad(bytes, i + 2);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        const bool paired = high && i + 7 < bytes.size() && bytes[i + 6] == '\\' &&
                            bytes[i + 7] == 'u' && hexQuad(bytes, i + 8) >= 0xDC00 &&
                            hexQuad(bytes, i + 8) <= 0xDFFF;
        if ((high || low) && !paired) {
            if (!repaired) repaired.emplace(bytes);
            repaired->replace(i + 2, 4, "fffd");
        }
        // Past the escape, and past its pair too.
        i += paired ? 11 : (unit >= 0 ? 5 : 1);
    }
    return repaired;
}

namespace {

// The parser itself keeps its own stack, but copying, dumping or comparing a tree recurses once
// per level, so a document nested too deep is refused as a whole while it is read. A callback
// that returns false only drops the one value, hence the flag that fails the parse.
template <class J>
std::optional<J> parseLimited(std::string_view bytes, bool repairSurrogates) {
    bool tooDeep = false;
    auto limitDepth = [&tooDeep](int depth, typename J::parse_event_t event, J&) {
        bool opens =
            event == J::parse_event_t::object_start || event == J::parse_event_t::array_start;
        // depth counts the containers around this one; it is itself one more level.
        if (opens && static_cast<std::size_t>(depth) >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        return !tooDeep;
    };
    const std::optional<std::string> repaired =
        repairSurrogates ? replaceLoneSurrogates(bytes) : std::nullopt;
    if (repaired) bytes = *repaired;
    J value = J::parse(bytes.begin(), bytes.end(), limitDepth, /*allow_exceptions=*/false);
    if (tooDeep || value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Json> parse(std::string_view bytes) { return parseLimited<Json>(bytes, true); }

std::optional<OrderedJson> parseOrdered(std::string_view bytes) {
    return parseLimited<OrderedJson>(bytes, false);
}

std::optional<Json> parseObject(std::string_view bytes) {
    auto value = parse(bytes);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::optional<OrderedJson> parseOrderedObject(std::string_view bytes) {
    auto value = parseOrdered(bytes);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::string dumpCompact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpCompact(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string dumpPretty(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tarvenix::Json
