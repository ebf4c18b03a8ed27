#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "model/text_case.h"

namespace tarvenix {
namespace {

struct CaseRow {
    const char* name;
    std::string_view input;
    std::string_view expected;
};
void PrintTo(const CaseRow& row, std::ostream* out) { *out << row.name; }

class CapitalizeFirstCharacter : public ::testing::TestWithParam<CaseRow> {};

TEST_P(CapitalizeFirstCharacter, UpperCasesOnlyTheFirstCharacter) {
    EXPECT_EQ(capitalizeFirstCharacter(GetParam().input), GetParam().expected);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Rows, CapitalizeFirstCharacter,
    ::testing::Values(
        CaseRow{"plain_word", "plus", "Plus"},
        CaseRow{"rest_left_as_it_is", "pLuS", "PLuS"},
        CaseRow{"already_upper", "Pro", "Pro"},
        CaseRow{"empty", "", ""},
        CaseRow{"digit_first", "2x", "2x"},
        CaseRow{"sharp_s_expands", "\xC3\x9F" "eta", "SSeta"},
        CaseRow{"ligature_expands", "\xEF\xAC\x81" "x", "FIx"},
        CaseRow{"precomposed_accent", "\xC3\xA9" "lan", "\xC3\x89" "lan"},
        // e + combining acute is one character: both code points stay together.
        CaseRow{"combining_accent", "e\xCC\x81" "lan", "E\xCC\x81" "lan"},
        CaseRow{"no_turkish_dotted_capital", "iz", "Iz"},
        CaseRow{"emoji_first", "\xF0\x9F\x99\x82" "x", "\xF0\x9F\x99\x82" "x"},
        CaseRow{"embedded_nul_kept", "a\0b"sv, "A\0b"sv},
        CaseRow{"invalid_lead_byte", "\xFF" "abc", "\xFF" "abc"},
        CaseRow{"truncated_sequence", "p\xC3", "p\xC3"},
        CaseRow{"encoded_surrogate", "\xED\xA0\x80" "a", "\xED\xA0\x80" "a"},
        CaseRow{"overlong_slash", "\xC0\xAF" "a", "\xC0\xAF" "a"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix
