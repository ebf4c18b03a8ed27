#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "model/menu_bar_style.h"
#include "model/percent_mode.h"

namespace tarvenix {
namespace {

TEST(PercentModeTest, RawValuesAndLabels) {
    EXPECT_EQ(PercentModes::kAll[0], PercentMode::remaining);
    EXPECT_EQ(PercentModes::rawValue(PercentMode::remaining), "remaining");
    EXPECT_EQ(PercentModes::rawValue(PercentMode::used), "used");
    EXPECT_EQ(PercentModes::label(PercentMode::remaining), "Restante");
    EXPECT_EQ(PercentModes::label(PercentMode::used), "Usado");
    for (PercentMode mode : PercentModes::kAll) {
        EXPECT_EQ(PercentModes::fromRaw(PercentModes::rawValue(mode)), mode);
    }
    for (const char* unknown : {"Used", "USED", "used ", "", "remainder"}) {
        EXPECT_FALSE(PercentModes::fromRaw(unknown)) << unknown;
    }
}

TEST(MenuBarStyleTest, RawValuesAndLabels) {
    using MenuBarStyles::label;
    using MenuBarStyles::rawValue;
    EXPECT_EQ(MenuBarStyles::kAll[0], MenuBarStyle::iconAndPercents);
    EXPECT_EQ(rawValue(MenuBarStyle::iconAndPercents), "iconAndPercents");
    EXPECT_EQ(rawValue(MenuBarStyle::iconOnly), "iconOnly");
    EXPECT_EQ(rawValue(MenuBarStyle::iconAndWorst), "iconAndWorst");
    EXPECT_EQ(label(MenuBarStyle::iconAndPercents), "Icono y porcentajes");
    EXPECT_EQ(label(MenuBarStyle::iconOnly), "Solo icono");
    EXPECT_EQ(label(MenuBarStyle::iconAndWorst), "Icono y el % m\u00e1s bajo");
    for (MenuBarStyle style : MenuBarStyles::kAll) {
        EXPECT_EQ(MenuBarStyles::fromRaw(rawValue(style)), style);
    }
    for (const char* unknown : {"iconandpercents", "", "icon"}) {
        EXPECT_FALSE(MenuBarStyles::fromRaw(unknown)) << unknown;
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
    EXPECT_EQ(PercentModes::valueFromLeftPercent(GetParam().mode, GetParam().left),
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
