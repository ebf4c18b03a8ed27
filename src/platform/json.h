#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvenix::Json {

using Json = nlohmann::json;                 // sorted keys
using OrderedJson = nlohmann::ordered_json;  // keeps a document's own member order

inline constexpr std::size_t kMaxDepth = 64;

// Parses outside input: nothing when it is not JSON or nests deeper than kMaxDepth. An escaped
// UTF-16 surrogate without its pair (`\ud800`) reads as U+FFFD in `parse`, so that one bad title
// does not cost a whole answer; `parseOrdered`, for documents that are edited and written back,
// refuses it instead, so that nothing in somebody else's file is changed unasked.
std::optional<Json> parse(std::string_view bytes);
std::optional<OrderedJson> parseOrdered(std::string_view bytes);

// `bytes` with every escaped UTF-16 surrogate that lacks its pair made `\ufffd`, of the same
// length, or nothing when it holds none.
std::optional<std::string> replaceLoneSurrogates(std::string_view bytes);

// Parses and requires an object at the top.
std::optional<Json> parseObject(std::string_view bytes);
std::optional<OrderedJson> parseOrderedObject(std::string_view bytes);

// Typed member access: nothing when the member is missing or of another JSON type.
template <class J>
const J* member(const J& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
template <class J>
const J* objectMember(const J& object, std::string_view key) {
    const J* m = member(object, key);
    return m && m->is_object() ? m : nullptr;
}
template <class J>
std::optional<std::string> stringMember(const J& object, std::string_view key) {
    const J* m = member(object, key);
    if (!m || !m->is_string()) return std::nullopt;
    return m->template get<std::string>();
}
template <class J>
std::optional<double> numberMember(const J& object, std::string_view key) {
    const J* m = member(object, key);
    if (!m || !m->is_number()) return std::nullopt;
    return m->template get<double>();
}
template <class J>
std::optional<bool> boolMember(const J& object, std::string_view key) {
    const J* m = member(object, key);
    if (!m || !m->is_boolean()) return std::nullopt;
    return m->template get<bool>();
}

// A JSON integer that fits a signed 64-bit value; floats and out-of-range values give nothing.
template <class J>
std::optional<std::int64_t> int64Value(const J& value) {
    if (value.is_number_unsigned()) {
        auto u = value.template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.template get<std::int64_t>();
    return std::nullopt;
}

// Serialises without throwing; invalid UTF-8 in strings is replaced.
std::string dumpCompact(const Json& value);
std::string dumpCompact(const OrderedJson& value);
std::string dumpPretty(const Json& value);  // two-space indent, sorted keys at every depth

}  // namespace tarvenix::Json
