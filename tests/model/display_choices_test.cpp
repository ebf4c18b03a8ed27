#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "model/menu_bar_style.h"
#include "model/percent_mode.h"

namespace tarvenix {
namespace {

TEST(PercentModeTest, RawValuesAndLabels) {
    EXPECT_EQ(percent_mode::kAll[0], PercentMode::remaining);
    EXPECT_EQ(percent_mode::rawValue(PercentMode::remaining), "remaining");
    EXPECT_EQ(percent_mode::rawValue(PercentMode::used), "used");
    EXPECT_EQ(percent_mode::label(PercentMode::remaining), "Restante");
    EXPECT_EQ(percent_mode::label(PercentMode::used), "Usado");
    for (PercentMode mode : percent_mode::kAll) {
        EXPECT_EQ(percent_mode::fromRaw(percent_mode::rawValue(mode)), mode);
    }
    for (const char* unknown : {"Used", "USED", "used ", "", "remainder"}) {
        EXPECT_FALSE(percent_mode::fromRaw(unknown)) << unknown;
    }
}

TEST(MenuBarStyleTest, RawValuesAndLabels) {
    using menu_bar_style::label;
    using menu_bar_style::rawValue;
    EXPECT_EQ(menu_bar_style::kAll[0], MenuBarStyle::iconAndPercents);
    EXPECT_EQ(rawValue(MenuBarStyle::iconAndPercents), "iconAndPercents");
    EXPECT_EQ(rawValue(MenuBarStyle::iconOnly), "iconOnly");
    EXPECT_EQ(rawValue(MenuBarStyle::iconAndWorst), "iconAndWorst");
    EXPECT_EQ(label(MenuBarStyle::iconAndPercents), "Icono y porcentajes");
    EXPECT_EQ(label(MenuBarStyle::iconOnly), "Solo icono");
    EXPECT_EQ(label(MenuBarStyle::iconAndWorst), "Icono y el % m\u00e1s bajo");
    for (MenuBarStyle style : menu_bar_style::kAll) {
        EXPECT_EQ(menu_bar_style::fromRaw(rawValue(style)), style);
    }
    for (const char* unknown : {"iconandpercents", "", "icon"}) {
        EXPECT_FALSE(menu_bar_style::fromRaw(unknown)) << unknown;
    }
}

struct RoundingCase {
    const char* name;
    PercentMode mode;
    double left;
    long long shown;
};

class ValueFromLeftPercent : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(ValueFromLeftPercent, RoundsHalfAwayFromZero) {
    EXPECT_EQ(percent_mode::valueFromLeftPercent(GetParam().mode, GetParam().left),
              GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValueFromLeftPercent,
    ::testing::Values(
        RoundingCase{"remaining_half", PercentMode::remaining, 0.5, 1},
        RoundingCase{"remaining_2_5", PercentMode::remaining, 2.5, 3},
        RoundingCase{"remaining_97_5", PercentMode::remaining, 97.5, 98},
        RoundingCase{"remaining_below_half", PercentMode::remaining, 42.49, 42},
        RoundingCase{"remaining_full", PercentMode::remaining, 100, 100},
        RoundingCase{"used_of_100_left", PercentMode::used, 100, 0},
        RoundingCase{"used_63_5_left", PercentMode::used, 63.5, 37},
        RoundingCase{"used_nothing_left", PercentMode::used, 0, 100},
        RoundingCase{"not_a_number", PercentMode::remaining,
                     std::numeric_limits<double>::quiet_NaN(), 0},
        RoundingCase{"huge", PercentMode::remaining, 1e308, std::numeric_limits<long long>::max()},
        RoundingCase{"used_huge", PercentMode::used, 1e308, std::numeric_limits<long long>::min()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix
