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
    EXPECT_TRUE(json::parse(nestedArrays(json::kMaxDepth)));
    EXPECT_TRUE(json::parseObject(nestedObjects(json::kMaxDepth)));
    EXPECT_TRUE(json::parseOrdered(nestedArrays(json::kMaxDepth)));

    EXPECT_FALSE(json::parse(nestedArrays(json::kMaxDepth + 1)));
    EXPECT_FALSE(json::parseObject(nestedObjects(json::kMaxDepth + 1)));
    EXPECT_FALSE(json::parseOrderedObject(nestedObjects(json::kMaxDepth + 1)));
    // Too deep in one member fails the whole document, not just that member.
    EXPECT_FALSE(json::parseObject("{\"ok\":1,\"deep\":" + nestedArrays(100) + "}"));
    EXPECT_FALSE(json::parse(nestedArrays(10000)));
    EXPECT_FALSE(json::parseOrdered(nestedObjects(10000)));
}

TEST(JsonParse, RefusesWhatIsNotJson) {
    for (const char* text :
         {"", "   ", "{", "{\"a\":1", "<html></html>", "{\"a\":1} trailing", "{'a':1}",
          "\"\xff\xfe\"", "{\"k\":\"\xc3\"}", "{\"\xed\xa0\x80\":1}"}) {
        EXPECT_FALSE(json::parse(text)) << text;
    }
    EXPECT_FALSE(json::parseObject("[1,2]"));
    EXPECT_FALSE(json::parseOrderedObject("\"text\""));
    EXPECT_TRUE(json::parse("null"));
}

TEST(JsonMembers, TypedAccessTreatsOtherTypesAsMissing) {
    auto doc = json::parseObject(R"({"s":"x","n":2.5,"i":7,"b":false,"o":{"k":1},"z":null})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(json::stringMember(*doc, "s"), "x");
    EXPECT_FALSE(json::stringMember(*doc, "n"));
    EXPECT_FALSE(json::stringMember(*doc, "z"));
    EXPECT_EQ(json::numberMember(*doc, "i"), 7.0);
    EXPECT_FALSE(json::numberMember(*doc, "s"));
    EXPECT_FALSE(json::numberMember(*doc, "b"));
    EXPECT_EQ(json::boolMember(*doc, "b"), false);
    EXPECT_FALSE(json::boolMember(*doc, "i"));
    EXPECT_TRUE(json::objectMember(*doc, "o"));
    EXPECT_FALSE(json::objectMember(*doc, "s"));
    EXPECT_FALSE(json::member(*doc, "absent"));
    EXPECT_FALSE(json::member(json::Json::array(), "s"));
}

TEST(JsonMembers, LargeNumbersConvertOnlyWhenTheyFit) {
    auto doc = json::parseObject(R"({"big":1e300,"neg":-1e300,"huge":1e308,
        "max":9223372036854775807,"over":9223372036854775808,"min":-9223372036854775808,
        "under":-9223372036854775809,"float":1.5,"whole_float":3.0})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(json::numberMember(*doc, "big"), 1e300);
    EXPECT_EQ(json::numberMember(*doc, "neg"), -1e300);
    EXPECT_EQ(json::numberMember(*doc, "huge"), 1e308);
    EXPECT_EQ(json::int64Value((*doc)["max"]), INT64_MAX);
    EXPECT_EQ(json::int64Value((*doc)["min"]), INT64_MIN);
    for (const char* key : {"big", "neg", "huge", "over", "under", "float", "whole_float"}) {
        EXPECT_FALSE(json::int64Value((*doc)[key])) << key;
    }
}

TEST(JsonDump, PrettySortsEveryLevelAndCompactKeepsOrder) {
    auto sorted = json::parse(R"({"b":{"z":1,"a":[true,null]},"a":"x"})");
    ASSERT_TRUE(sorted);
    EXPECT_EQ(json::dumpPretty(*sorted),
              "{\n  \"a\": \"x\",\n  \"b\": {\n    \"a\": [\n      true,\n      null\n    ],\n"
              "    \"z\": 1\n  }\n}");

    auto ordered = json::parseOrdered(R"({"b":1,"a":{"y":2,"x":3}})");
    ASSERT_TRUE(ordered);
    EXPECT_EQ(json::dumpCompact(*ordered), R"({"b":1,"a":{"y":2,"x":3}})");
    EXPECT_EQ(json::dumpCompact(*sorted), R"({"a":"x","b":{"a":[true,null],"z":1}})");
}

TEST(JsonDump, InvalidUtf8InAStringIsReplacedNotThrown) {
    json::Json value = {{"k", std::string("a\xff"
                                          "b")}};
    EXPECT_EQ(json::dumpCompact(value),
              "{\"k\":\"a\xef\xbf\xbd"
              "b\"}");
    EXPECT_EQ(json::dumpPretty(value),
              "{\n  \"k\": \"a\xef\xbf\xbd"
              "b\"\n}");
}

}  // namespace
}  // namespace tarvenix
