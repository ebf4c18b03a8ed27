#include "platform/json.h"

namespace tarvenix::Json {

namespace {

// The parser itself keeps its own stack, but copying, dumping or comparing a tree recurses once
// per level, so a document nested too deep is refused as a whole while it is read. A callback
// that returns false only drops the one value, hence the flag that fails the parse.
template <class J>
std::optional<J> parseLimited(std::string_view bytes) {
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
    J value = J::parse(bytes.begin(), bytes.end(), limitDepth, /*allow_exceptions=*/false);
    if (tooDeep || value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Json> parse(std::string_view bytes) { return parseLimited<Json>(bytes); }

std::optional<OrderedJson> parseOrdered(std::string_view bytes) {
    return parseLimited<OrderedJson>(bytes);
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
