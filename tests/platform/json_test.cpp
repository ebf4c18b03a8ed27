#include "platform/json.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

std::string nestedArrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

std::string nestedObjects(std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
    text += "1";
    text += std::string(levels, '}');
    return text;
}

TEST(JsonParse, NestingUpToTheLimitIsAcceptedBeyondItRefused) {
    EXPECT_TRUE(Json::parse(nestedArrays(Json::kMaxDepth)));
    EXPECT_TRUE(Json::parseObject(nestedObjects(Json::kMaxDepth)));
    EXPECT_TRUE(Json::parseOrdered(nestedArrays(Json::kMaxDepth)));

    EXPECT_FALSE(Json::parse(nestedArrays(Json::kMaxDepth + 1)));
    EXPECT_FALSE(Json::parseObject(nestedObjects(Json::kMaxDepth + 1)));
    EXPECT_FALSE(Json::parseOrderedObject(nestedObjects(Json::kMaxDepth + 1)));
    // Too deep in one member fails the whole document, not just that member.
    EXPECT_FALSE(Json::parseObject("{\"ok\":1,\"deep\":" + nestedArrays(100) + "}"));
    EXPECT_FALSE(Json::parse(nestedArrays(10000)));
    EXPECT_FALSE(Json::parseOrdered(nestedObjects(10000)));
}

TEST(JsonParse, RefusesWhatIsNotJson) {
    for (const char* text :
         {"", "   ", "{", "{\"a\":1", "<html></html>", "{\"a\":1} trailing", "{'a':1}",
          "\"\xff\xfe\"", "{\"k\":\"\xc3\"}", "{\"\xed\xa0\x80\":1}"}) {
        EXPECT_FALSE(Json::parse(text)) << text;
    }
    EXPECT_FALSE(Json::parseObject("[1,2]"));
    EXPECT_FALSE(Json::parseOrderedObject("\"text\""));
    EXPECT_TRUE(Json::parse("null"));
}

struct SurrogateCase {
    const char* name;
    std::string text;   // a JSON document
    std::string title;  // the member "t" it holds once read
};
void PrintTo(const SurrogateCase& c, std::ostream* out) { *out << c.name; }

class JsonSurrogates : public ::testing::TestWithParam<SurrogateCase> {};

// A vendor's title with half a character must not cost the rest of its answer.
TEST_P(JsonSurrogates, AnUnpairedHalfReadsAsTheReplacementCharacter) {
    const auto document = Json::parseObject(GetParam().text);
    ASSERT_TRUE(document);
    EXPECT_EQ(Json::stringMember(*document, "t"), GetParam().title);
    EXPECT_EQ(Json::numberMember(*document, "n"), 1) << "the rest of the document is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, JsonSurrogates,
    ::testing::Values(
        SurrogateCase{"a_lone_high_half", R"({"t":"a\ud800b","n":1})",
                      "a\xEF\xBF\xBD"
                      "b"},
        SurrogateCase{"a_lone_low_half", R"({"t":"\uDC00","n":1})", "\xEF\xBF\xBD"},
        SurrogateCase{"a_high_half_before_a_plain_escape", R"({"t":"\ud83d\u0041","n":1})",
                      "\xEF\xBF\xBD"
                      "A"},
        SurrogateCase{"a_high_half_at_the_end", R"({"n":1,"t":"x\ud83d"})", "x\xEF\xBF\xBD"},
        SurrogateCase{"a_pair_is_one_character", R"({"t":"\ud83d\ude00","n":1})",
                      "\xF0\x9F\x98\x80"},
        SurrogateCase{"an_escaped_backslash_is_no_escape", R"({"t":"\\ud800","n":1})", "\\ud800"},
        SurrogateCase{"a_half_in_a_member_name", R"({"\ud800":0,"t":"ok","n":1})", "ok"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonParse, ADocumentToBeWrittenBackWithAnUnpairedHalfIsRefusedNotChanged) {
    EXPECT_FALSE(Json::parseOrderedObject(R"({"t":"a\ud800b"})"));
    EXPECT_TRUE(Json::parseOrderedObject(R"({"t":"\ud83d\ude00"})"));
}

TEST(JsonMembers, TypedAccessTreatsOtherTypesAsMissing) {
    auto doc = Json::parseObject(R"({"s":"x","n":2.5,"i":7,"b":false,"o":{"k":1},"z":null})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Json::stringMember(*doc, "s"), "x");
    EXPECT_FALSE(Json::stringMember(*doc, "n"));
    EXPECT_FALSE(Json::stringMember(*doc, "z"));
    EXPECT_EQ(Json::numberMember(*doc, "i"), 7.0);
    EXPECT_FALSE(Json::numberMember(*doc, "s"));
    EXPECT_FALSE(Json::numberMember(*doc, "b"));
    EXPECT_EQ(Json::boolMember(*doc, "b"), false);
    EXPECT_FALSE(Json::boolMember(*doc, "i"));
    EXPECT_TRUE(Json::objectMember(*doc, "o"));
    EXPECT_FALSE(Json::objectMember(*doc, "s"));
    EXPECT_FALSE(Json::member(*doc, "absent"));
    EXPECT_FALSE(Json::member(Json::Json::array(), "s"));
}

TEST(JsonMembers, LargeNumbersConvertOnlyWhenTheyFit) {
    auto doc = Json::parseObject(R"({"big":1e300,"neg":-1e300,"huge":1e308,
        "max":9223372036854775807,"over":9223372036854775808,"min":-9223372036854775808,
        "under":-9223372036854775809,"float":1.5,"whole_float":3.0})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Json::numberMember(*doc, "big"), 1e300);
    EXPECT_EQ(Json::numberMember(*doc, "neg"), -1e300);
    EXPECT_EQ(Json::numberMember(*doc, "huge"), 1e308);
    EXPECT_EQ(Json::int64Value((*doc)["max"]), INT64_MAX);
    EXPECT_EQ(Json::int64Value((*doc)["min"]), INT64_MIN);
    for (const char* key : {"big", "neg", "huge", "over", "under", "float", "whole_float"}) {
        EXPECT_FALSE(Json::int64Value((*doc)[key])) << key;
    }
}

TEST(JsonDump, PrettySortsEveryLevelAndCompactKeepsOrder) {
    auto sorted = Json::parse(R"({"b":{"z":1,"a":[true,null]},"a":"x"})");
    ASSERT_TRUE(sorted);
    EXPECT_EQ(Json::dumpPretty(*sorted),
              "{\n  \"a\": \"x\",\n  \"b\": {\n    \"a\": [\n      true,\n      null\n    ],\n"
              "    \"z\": 1\n  }\n}");

    auto ordered = Json::parseOrdered(R"({"b":1,"a":{"y":2,"x":3}})");
    ASSERT_TRUE(ordered);
    EXPECT_EQ(Json::dumpCompact(*ordered), R"({"b":1,"a":{"y":2,"x":3}})");
    EXPECT_EQ(Json::dumpCompact(*sorted), R"({"a":"x","b":{"a":[true,null],"z":1}})");
}

TEST(JsonDump, InvalidUtf8InAStringIsReplacedNotThrown) {
    Json::Json value = {{"k", std::string("a\xff"
                                          "b")}};
    EXPECT_EQ(Json::dumpCompact(value),
              "{\"k\":\"a\xef\xbf\xbd"
              "b\"}");
    EXPECT_EQ(Json::dumpPretty(value),
              "{\n  \"k\": \"a\xef\xbf\xbd"
              "b\"\n}");
}

}  // namespace
}  // namespace tarvenix
