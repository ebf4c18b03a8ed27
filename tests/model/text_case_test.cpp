#include "model/text_case.h"

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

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
    ::testing::Values(CaseRow{"plain_word", "plus", "Plus"},
                      CaseRow{"rest_left_as_it_is", "pLuS", "PLuS"},
                      CaseRow{"already_upper", "Pro", "Pro"}, CaseRow{"empty", "", ""},
                      CaseRow{"digit_first", "2x", "2x"},
                      CaseRow{"sharp_s_expands", "\u00DFeta", "SSeta"},
                      CaseRow{"ligature_expands", "\uFB01x", "FIx"},
                      CaseRow{"precomposed_accent", "\u00E9lan", "\u00C9lan"},
                      // e + combining acute is one character: both code points stay together.
                      CaseRow{"combining_accent", "e\u0301lan", "E\u0301lan"},
                      CaseRow{"no_turkish_dotted_capital", "iz", "Iz"},
                      CaseRow{"emoji_first", "\U0001F642x", "\U0001F642x"},
                      CaseRow{"embedded_nul_kept", "a\0b"sv, "A\0b"sv},
                      CaseRow{"invalid_lead_byte", "\377abc", "\377abc"},
                      CaseRow{"truncated_sequence", "p\303", "p\303"},
                      CaseRow{"encoded_surrogate", "\355\240\200a", "\355\240\200a"},
                      CaseRow{"overlong_slash", "\300\257a", "\300\257a"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix
