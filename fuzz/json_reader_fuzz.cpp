// The depth-limited JSON reader against the unlimited library parser it wraps: it accepts
// exactly the documents that parse and nest at most kMaxDepth deep (the sorted reader once its
// unpaired surrogate escapes are replaced, the ordered one as they are), gives the same value,
// and what it writes reads back as the same value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "support/fuzz_check.h"

namespace {

template <class J>
std::size_t nesting(const J& value) {
    if (!value.is_structured()) return 0;
    std::size_t deepest = 0;
    for (const auto& element : value) deepest = std::max(deepest, nesting(element));
    return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Json = tarvenix::Json;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto repaired = Json::replaceLoneSurrogates(bytes);
    const std::string_view lenient = repaired ? std::string_view(*repaired) : bytes;
    const nlohmann::json strict = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    FUZZ_REQUIRE(!repaired || repaired->size() == bytes.size(), "a repair keeps the length");
    const nlohmann::json plain =
        nlohmann::json::parse(lenient.begin(), lenient.end(), nullptr, false);
    const bool acceptable = !plain.is_discarded() && nesting(plain) <= Json::kMaxDepth;
    const bool acceptableAsIs = !strict.is_discarded() && nesting(strict) <= Json::kMaxDepth;

    const auto parsed = Json::parse(bytes);
    FUZZ_REQUIRE(parsed.has_value() == acceptable, "accepts exactly the shallow enough documents");
    const auto ordered = Json::parseOrdered(bytes);
    FUZZ_REQUIRE(ordered.has_value() == acceptableAsIs, "the ordered reader repairs nothing");
    FUZZ_REQUIRE(Json::parseObject(bytes).has_value() == (acceptable && plain.is_object()),
                 "parseObject accepts objects only");
    FUZZ_REQUIRE(
        Json::parseOrderedObject(bytes).has_value() == (acceptableAsIs && strict.is_object()),
        "parseOrderedObject accepts objects only");
    if (!parsed) return 0;

    FUZZ_REQUIRE(*parsed == plain, "the value is the library's own");
    if (ordered)
        FUZZ_REQUIRE(ordered->dump() == nlohmann::ordered_json::parse(bytes, nullptr, false).dump(),
                     "the ordered value keeps the document's member order");

    const auto compact = Json::parse(Json::dumpCompact(*parsed));
    FUZZ_REQUIRE(compact && *compact == *parsed, "the compact form reads back as the same value");
    const auto pretty = Json::parse(Json::dumpPretty(*parsed));
    FUZZ_REQUIRE(pretty && *pretty == *parsed, "the pretty form reads back as the same value");
    if (!ordered) return 0;
    const auto orderedBack = Json::parseOrdered(Json::dumpCompact(*ordered));
    FUZZ_REQUIRE(orderedBack && *orderedBack == *ordered,
                 "the ordered compact form reads back with the same order");
    return 0;
}
