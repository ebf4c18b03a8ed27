#include "ui/panel/limit_row_view.h"

#include <string>

#include <QLabel>
#include <gtest/gtest.h>

#include "ui/theme.h"
#include "ui/widgets/capsule_bar.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

using testing::ensureQtApplication;

constexpr Instant kNow = 1'800'000'000.0;
constexpr int kRowWidth = 328;
constexpr int kBarWidth = kRowWidth - 2 * 14;

enum class Ink { primary, red };

struct PercentCase {
    const char* name;
    double usedPercent;
    PercentMode mode;
    const char* text;
    Ink textInk;
    QColor bar;
    double fillPercent;
};

void PrintTo(const PercentCase& c, std::ostream* os) { *os << c.name; }

class LimitRowPercent : public ::testing::TestWithParam<PercentCase> {
  protected:
    void SetUp() override { ensureQtApplication(); }
};

TEST_P(LimitRowPercent, TextColoursAndFill) {
    const PercentCase& c = GetParam();
    const LimitRow row{"claude-session", "Sesión (5 h)", c.usedPercent, kNow + 3600, std::nullopt};
    LimitRowView view(row, kNow, c.mode);
    view.resize(kRowWidth, view.sizeHint().height());
    view.show();  // on the offscreen platform: laid out as on screen

    EXPECT_EQ(view.percentLabel()->text().toStdString(), c.text);
    const QColor expectedInk = c.textInk == Ink::red ? Theme::errorText(QApplication::palette())
                                                     : Theme::primary(QApplication::palette());
    EXPECT_EQ(Theme::textColour(view.percentLabel()), expectedInk);
    EXPECT_EQ(view.bar()->fillColour(), c.bar);
    EXPECT_DOUBLE_EQ(view.bar()->fillPercent(), c.fillPercent);

    // What is drawn: the fill colour up to its width, never less than a 6-wide dot.
    ASSERT_EQ(view.bar()->width(), kBarWidth);
    const qreal expectedWidth = std::max(kBarWidth * c.fillPercent / 100.0, 6.0);
    EXPECT_DOUBLE_EQ(view.bar()->fillWidth(), expectedWidth);
    QWidget& bar = const_cast<CapsuleBar&>(*view.bar());
    const QImage pixels = testing::grabOn(bar, Qt::white);
    const int middle = pixels.height() / 2;
    EXPECT_EQ(QColor(pixels.pixel(3, middle)), c.bar) << "left end";
    const int justPast = static_cast<int>(expectedWidth) + 2;
    if (justPast < kBarWidth - 3) {
        EXPECT_NE(QColor(pixels.pixel(justPast, middle)), c.bar) << "past the fill";
    } else {
        EXPECT_EQ(QColor(pixels.pixel(kBarWidth - 4, middle)), c.bar) << "full bar";
    }
}

const QColor red = Theme::systemRed;
const QColor orange = Theme::systemOrange;
const QColor blue = Theme::systemBlue;
constexpr auto remaining = PercentMode::remaining;
constexpr auto used = PercentMode::used;

INSTANTIATE_TEST_SUITE_P(
    Thresholds, LimitRowPercent,
    ::testing::Values(
        PercentCase{"used90_remaining", 90, remaining, "10 % restante", Ink::red, red, 10},
        PercentCase{"used90_used", 90, used, "90 % usado", Ink::red, red, 90},
        PercentCase{"used89_remaining", 89, remaining, "11 % restante", Ink::primary, orange, 11},
        PercentCase{"used89_used", 89, used, "89 % usado", Ink::primary, orange, 89},
        PercentCase{"used75_remaining", 75, remaining, "25 % restante", Ink::primary, orange, 25},
        PercentCase{"used74_used", 74, used, "74 % usado", Ink::primary, blue, 74},
        PercentCase{"used74_remaining", 74, remaining, "26 % restante", Ink::primary, blue, 26},
        PercentCase{"nothing_used_remaining", 0, remaining, "100 % restante", Ink::primary, blue,
                    100},
        PercentCase{"nothing_used_used", 0, used, "0 % usado", Ink::primary, blue, 0},
        PercentCase{"over_limit_remaining", 120, remaining, "0 % restante", Ink::red, red, 0},
        PercentCase{"over_limit_used", 120, used, "100 % usado", Ink::red, red, 100},
        PercentCase{"negative_remaining", -5, remaining, "100 % restante", Ink::primary, blue, 100},
        PercentCase{"negative_used", -5, used, "0 % usado", Ink::primary, blue, 0},
        PercentCase{"half_rounds_away_remaining", 33.5, remaining, "67 % restante", Ink::primary,
                    blue, 66.5},
        PercentCase{"half_rounds_away_used", 33.5, used, "34 % usado", Ink::primary, blue, 33.5}),
    [](const ::testing::TestParamInfo<PercentCase>& info) { return std::string(info.param.name); });

struct ResetCase {
    const char* name;
    std::optional<Instant> resetsAt;
    std::optional<std::string> detail;
    bool lineShown;
    bool iconShown;
    const char* resetText;  // empty: hidden
    const char* detailText;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class LimitRowResetLine : public ::testing::TestWithParam<ResetCase> {
  protected:
    void SetUp() override { ensureQtApplication(); }
};

TEST_P(LimitRowResetLine, ShowsCountdownAndDetail) {
    const ResetCase& c = GetParam();
    const LimitRow row{"claude-extra", "Uso extra", 40, c.resetsAt, c.detail};
    LimitRowView view(row, kNow, PercentMode::remaining);
    EXPECT_EQ(view.resetIcon()->isVisibleTo(&view), c.iconShown);
    EXPECT_EQ(view.resetLabel()->parentWidget()->isVisibleTo(&view), c.lineShown);
    EXPECT_EQ(view.resetLabel()->isVisibleTo(&view), *c.resetText != '\0');
    if (*c.resetText) {
        EXPECT_EQ(view.resetLabel()->text().toStdString(), c.resetText);
    }
    EXPECT_EQ(view.detailLabel()->isVisibleTo(&view), *c.detailText != '\0');
    if (*c.detailText) {
        EXPECT_EQ(view.detailLabel()->text().toStdString(), c.detailText);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LimitRowResetLine,
    ::testing::Values(
        ResetCase{"reset_and_detail", kNow + 2 * 3600 + 5 * 60 + 30, "12.40 $ de 50.00 $", true,
                  true, "Se reinicia en 2h 5m", "12.40 $ de 50.00 $"},
        ResetCase{"reset_in_days", kNow + 200000, std::nullopt, true, true, "Se reinicia en 2d 7h",
                  ""},
        ResetCase{"reset_passed", kNow - 10, std::nullopt, true, true, "Se reinicia en ahora", ""},
        ResetCase{"detail_alone", std::nullopt, "Sin límite mensual", true, false, "",
                  "Sin límite mensual"},
        ResetCase{"neither", std::nullopt, std::nullopt, false, false, "", ""}),
    [](const ::testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

TEST(LimitRowView, RecordTextsAreShownVerbatimNeverAsMarkup) {
    ensureQtApplication();
    const LimitRow row{"codex-x", "<b>Semanal</b> & más", 10, std::nullopt, "<i>5 €</i>"};
    LimitRowView view(row, kNow, PercentMode::remaining);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("<b>Semanal</b> & más"));
    EXPECT_EQ(view.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.detailLabel()->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace tarvenix::ui
