#include "model/printable_text.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

struct CleanCase {
    const char* name;
    std::string text;
    std::string cleaned;
};
void PrintTo(const CleanCase& c, std::ostream* out) { *out << c.name; }

class PrintableTextClean : public ::testing::TestWithParam<CleanCase> {};

TEST_P(PrintableTextClean, LeavesNothingATerminalOrARendererActsOn) {
    EXPECT_EQ(PrintableText::clean(GetParam().text), GetParam().cleaned);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTextClean,
    ::testing::Values(CleanCase{"plain_text_and_letters_of_every_width", "Sesión · 5 h ✓ 😀",
                                "Sesión · 5 h ✓ 😀"},
                      CleanCase{"terminal_escapes", "\x1b[2J\x1b]0;x\x07ok",
                                kBad + "[2J" + kBad + "]0;x" + kBad + "ok"},
                      CleanCase{"line_feed_tab_and_carriage_return", "a\nb\tc\rd",
                                "a" + kBad + "b" + kBad + "c" + kBad + "d"},
                      CleanCase{"a_nul_byte", std::string("a\0b", 3), "a" + kBad + "b"},
                      CleanCase{"del_and_c1_controls",
                                "\x7f\xc2\x9b"
                                "31m",
                                kBad + kBad + "31m"},
                      CleanCase{"bidirectional_override_and_isolate",
                                "\xe2\x80\xae"
                                "abc\xe2\x81\xa6",
                                kBad + "abc" + kBad},
                      CleanCase{"line_separator",
                                "a\xe2\x80\xa8"
                                "b",
                                "a" + kBad + "b"},
                      CleanCase{"bytes_that_are_not_utf8",
                                "a\xff\xfe"
                                "b",
                                "a" + kBad + kBad + "b"},
                      CleanCase{"a_cut_sequence_at_the_end", "a\xe2\x80", "a" + kBad + kBad},
                      CleanCase{"an_overlong_slash", "\xc0\xaf", kBad + kBad},
                      CleanCase{"an_encoded_surrogate", "\xed\xa0\x80", kBad + kBad + kBad},
                      CleanCase{"markup_is_not_a_control", "<b>x</b> & y", "<b>x</b> & y"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintableText, CleansEveryTextOfARecordAndNothingElse) {
    ServiceUsage usage;
    usage.planBadge = "Max\x1b[0m";
    usage.error = "fallo\n";
    usage.warnings = {"aviso\x07"};
    usage.updatedAt = 12.5;
    usage.rows.push_back(LimitRow{.id = "id\x1b",
                                  .title = "Semanal\r",
                                  .usedPercent = 40,
                                  .resetsAt = 99,
                                  .detail = "$1\xc2\x9b"});
    const ServiceUsage cleaned = PrintableText::clean(usage);
    EXPECT_EQ(cleaned.planBadge, "Max" + kBad + "[0m");
    EXPECT_EQ(cleaned.error, "fallo" + kBad);
    EXPECT_EQ(cleaned.warnings, std::vector<std::string>{"aviso" + kBad});
    EXPECT_EQ(cleaned.updatedAt, 12.5);
    ASSERT_EQ(cleaned.rows.size(), 1u);
    EXPECT_EQ(cleaned.rows[0].id, "id" + kBad);
    EXPECT_EQ(cleaned.rows[0].title, "Semanal" + kBad);
    EXPECT_EQ(cleaned.rows[0].detail, "$1" + kBad);
    EXPECT_EQ(cleaned.rows[0].usedPercent, 40);
    EXPECT_EQ(cleaned.rows[0].resetsAt, 99);
}

TEST(PrintableText, EscapesWhatMarkupReads) {
    EXPECT_EQ(PrintableText::escapeMarkup("<span foreground=\"red\">A & B's</span>"),
              "&lt;span foreground=&quot;red&quot;&gt;A &amp; B&#39;s&lt;/span&gt;");
    EXPECT_EQ(PrintableText::escapeMarkup("C 63% · X 17%"), "C 63% · X 17%");
}

}  // namespace
}  // namespace tarvenix
