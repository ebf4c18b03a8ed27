#include "model/number_text.h"

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

// A locale whose decimal separator is a comma, when the machine has one: the texts must not move.
class NumberTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"es_ES.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) break;
        }
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(NumberTextTest, WholeNumbersAreBareDigitsAtEveryWidth) {
    EXPECT_EQ(NumberText::decimal(0), "0");
    EXPECT_EQ(NumberText::decimal(-42), "-42");
    EXPECT_EQ(NumberText::decimal(1234567), "1234567");
    EXPECT_EQ(NumberText::decimal(std::numeric_limits<std::int64_t>::min()),
              "-9223372036854775808");
    EXPECT_EQ(NumberText::decimal(std::numeric_limits<std::uint64_t>::max()),
              "18446744073709551615");
    EXPECT_EQ(NumberText::decimal(std::size_t{64}), "64");
}

TEST_F(NumberTextTest, PaddedLeadsWithZerosOnlyUpToTheWidth) {
    EXPECT_EQ(NumberText::padded(7, 2), "07");
    EXPECT_EQ(NumberText::padded(5, 3), "005");
    EXPECT_EQ(NumberText::padded(2026, 4), "2026");
    EXPECT_EQ(NumberText::padded(12345, 4), "12345");
    EXPECT_EQ(NumberText::padded(0, 0), "0");
}

TEST_F(NumberTextTest, FixedRoundsAsPrintfDoesWithAPoint) {
    EXPECT_EQ(NumberText::fixed(12.5, 2), "12.50");
    EXPECT_EQ(NumberText::fixed(0.125, 2), "0.12") << "ties go to the even neighbour";
    EXPECT_EQ(NumberText::fixed(2.5, 0), "2");
    EXPECT_EQ(NumberText::fixed(3.5, 0), "4");
    EXPECT_EQ(NumberText::fixed(-0.004, 2), "-0.00");
    EXPECT_EQ(NumberText::fixed(std::numeric_limits<double>::max(), 2).size(), 312u)
        << "the widest double fits whole";
    EXPECT_EQ(NumberText::fixed(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
    EXPECT_EQ(NumberText::fixed(-std::numeric_limits<double>::infinity(), 1), "-inf");
}

TEST_F(NumberTextTest, ShortestReadsBackAsTheSameNumber) {
    EXPECT_EQ(NumberText::shortest(0.1), "0.1");
    EXPECT_EQ(NumberText::shortest(42.0), "42");
    EXPECT_EQ(NumberText::shortest(1e300), "1e+300");
    EXPECT_EQ(NumberText::shortest(-2.5), "-2.5");
}

}  // namespace
}  // namespace tarvenix
