#include "claude/percent_encoding.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

TEST(PercentEncoding, KeepsOnlyLettersMarksAndNumbers) {
    struct Case {
        const char* name;
        std::string input;
        std::string encoded;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii letters and digits", "AZaz09", "AZaz09"},
        {"unreserved punctuation is encoded too", "-_.~", "%2D%5F%2E%7E"},
        {"token shape", "sk-ant-ort01-Ab9", "sk%2Dant%2Dort01%2DAb9"},
        {"form delimiters", "a b+c/d=e&f%g", "a%20b%2Bc%2Fd%3De%26f%25g"},
        {"non-ASCII letters", "ñÉßж", "ñÉßж"},
        {"combining mark", "e\xCC\x81", "e\xCC\x81"},
        {"other numbers", "\xD9\xA3\xC2\xBD\xE2\x85\xAB", "\xD9\xA3\xC2\xBD\xE2\x85\xAB"},
        {"symbols per UTF-8 byte", "\xE2\x82\xAC\xF0\x9F\x98\x80", "%E2%82%AC%F0%9F%98%80"},
        {"control and NUL", std::string("\t\0", 2), "%09%00"},
        {"invalid bytes one by one", "a\xFF\xC3(", "a%FF%C3%28"},
        {"truncated sequence before a letter",
         "\xE2\x82"
         "A",
         "%E2%82A"},
        {"encoded surrogate", "\xED\xA0\x80", "%ED%A0%80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentEncoding::encodeAllButAlphanumerics(c.input), c.encoded) << c.name;
    }
}

}  // namespace
}  // namespace tarvenix
