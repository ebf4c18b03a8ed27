#include "ui/panel/service_section.h"

#include <string>

#include <QLabel>
#include <gtest/gtest.h>

#include "ui/panel/limit_row_view.h"
#include "ui/theme.h"
#include "ui/widgets/capsule_badge.h"
#include "ui/widgets/inset_divider.h"
#include "ui/widgets/rounded_card.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

using testing::countVisibleLabels;
using testing::ensureQtApplication;

constexpr Instant kNow = 1'800'000'000.0;
constexpr int kSectionWidth = 328;

LimitRow row(const std::string& id, double used) {
    return LimitRow{
        .id = id, .title = "Límite " + id, .usedPercent = used, .resetsAt = kNow + 7200};
}

struct Laid {
    explicit Laid(const ServiceUsage& usage)
        : section(QStringLiteral("Claude Code"), QStringLiteral("\U0001F6CB\uFE0F"), usage, kNow,
                  PercentMode::remaining) {
        section.resize(kSectionWidth, section.heightForWidth(kSectionWidth));
        section.show();  // on the offscreen platform: laid out as on screen
    }
    int rowsShown() const { return static_cast<int>(section.findChildren<LimitRowView*>().size()); }
    int dividers() const { return static_cast<int>(section.findChildren<InsetDivider*>().size()); }
    const QLabel* labelNamed(const char* name) const { return section.findChild<QLabel*>(name); }
    ServiceSection section;
};

class ServiceSectionTest : public ::testing::Test {
  protected:
    void SetUp() override { ensureQtApplication(); }
};

struct StateCase {
    const char* name;
    bool error;
    int rows;
    bool updatedAt;
    ServiceSection::CardState state;
    bool stale = false;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class ServiceSectionState : public ::testing::TestWithParam<StateCase> {
  protected:
    void SetUp() override { ensureQtApplication(); }
};

TEST_P(ServiceSectionState, ErrorBeatsRowsBeatsLoading) {
    const StateCase& c = GetParam();
    ServiceUsage usage;
    if (c.error) usage.error = "No se pudo leer el uso de Claude.";
    for (int i = 0; i < c.rows; ++i) usage.rows.push_back(row("r" + std::to_string(i), 30));
    if (c.updatedAt) usage.updatedAt = kNow - 300;
    usage.stale = c.stale;
    const Laid laid(usage);

    EXPECT_EQ(laid.section.cardState(), c.state);
    const bool isKept = c.state == ServiceSection::CardState::kept;
    const bool isError = c.state == ServiceSection::CardState::error || isKept;
    const bool isRows = c.state == ServiceSection::CardState::rows || isKept;
    EXPECT_EQ(laid.labelNamed("error") != nullptr, isError);
    EXPECT_EQ(laid.rowsShown(), isRows ? c.rows : 0);
    EXPECT_EQ(laid.labelNamed("updated") != nullptr, isRows && c.updatedAt);
    if (isRows && c.updatedAt) {
        EXPECT_EQ(laid.labelNamed("updated")->text(), QStringLiteral("Actualizado hace 5 min"));
    }
    if (isKept) {
        // The error stands above the rows it did not wipe.
        EXPECT_LT(
            laid.labelNamed("error")->mapTo(&laid.section, QPoint()).y(),
            laid.section.findChildren<LimitRowView*>().front()->mapTo(&laid.section, QPoint()).y());
    }
    EXPECT_EQ(countVisibleLabels(&laid.section, QStringLiteral("Cargando\u2026")),
              c.state == ServiceSection::CardState::loading ? 1 : 0);
    EXPECT_EQ(countVisibleLabels(&laid.section, QStringLiteral("Sin límites que mostrar.")),
              c.state == ServiceSection::CardState::empty ? 1 : 0);
    if (c.state == ServiceSection::CardState::empty) {
        EXPECT_EQ(Theme::textColour(laid.labelNamed("empty")),
                  Theme::secondary(QApplication::palette()));
        EXPECT_EQ(laid.labelNamed("empty")->font(), Theme::caption());
    }
    if (isError) {
        EXPECT_EQ(Theme::textColour(laid.labelNamed("error")),
                  Theme::warningText(QApplication::palette()));
        EXPECT_EQ(laid.labelNamed("error")->text(),
                  QStringLiteral("No se pudo leer el uso de Claude."));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, ServiceSectionState,
    ::testing::Values(
        StateCase{"error_hides_rows_and_update_line", true, 2, true,
                  ServiceSection::CardState::error},
        StateCase{"error_without_rows", true, 0, false, ServiceSection::CardState::error},
        StateCase{"rows_without_error", false, 2, true, ServiceSection::CardState::rows},
        StateCase{"kept_rows_under_the_error", true, 2, true, ServiceSection::CardState::kept,
                  true},
        StateCase{"kept_without_rows_is_the_error", true, 0, true, ServiceSection::CardState::error,
                  true},
        StateCase{"an_answer_without_rows", false, 0, true, ServiceSection::CardState::empty},
        StateCase{"nothing_yet_is_loading", false, 0, false, ServiceSection::CardState::loading}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST_F(ServiceSectionTest, DividersStandBetweenRowsAndBeforeTheUpdateLine) {
    ServiceUsage three;
    three.rows = {row("a", 10), row("b", 50), row("c", 95)};
    three.updatedAt = kNow - 125;
    const Laid withUpdate(three);
    EXPECT_EQ(withUpdate.rowsShown(), 3);
    EXPECT_EQ(withUpdate.dividers(), 3);
    ASSERT_NE(withUpdate.labelNamed("updated"), nullptr);
    EXPECT_EQ(withUpdate.labelNamed("updated")->text(), QStringLiteral("Actualizado hace 2 min"));
    // The update line is the card's last child, below the last row.
    const auto rows = withUpdate.section.findChildren<LimitRowView*>();
    EXPECT_GT(withUpdate.labelNamed("updated")->y(), rows.back()->y());

    ServiceUsage one;
    one.rows = {row("a", 10)};
    const Laid single(one);
    EXPECT_EQ(single.rowsShown(), 1);
    EXPECT_EQ(single.dividers(), 0);
    EXPECT_EQ(single.labelNamed("updated"), nullptr);
}

TEST_F(ServiceSectionTest, BadgeOnlyWhenThePlanIsKnown) {
    ServiceUsage withPlan;
    withPlan.planBadge = "<b>Max</b>";
    const Laid badged(withPlan);
    ASSERT_NE(badged.section.badge(), nullptr);
    // Shown as given, never read as markup; at the right end of the heading.
    EXPECT_EQ(badged.section.badge()->text(), QStringLiteral("<b>Max</b>"));
    EXPECT_EQ(badged.section.badge()->textFormat(), Qt::PlainText);
    EXPECT_EQ(badged.section.badge()->geometry().right(), kSectionWidth - 1);

    const Laid plain{ServiceUsage{}};
    EXPECT_EQ(plain.section.badge(), nullptr);
    EXPECT_EQ(countVisibleLabels(&plain.section, QStringLiteral("Claude Code")), 1);
    EXPECT_EQ(countVisibleLabels(&plain.section, QStringLiteral("\U0001F6CB\uFE0F")), 1);
}

TEST_F(ServiceSectionTest, LongErrorWrapsAndGrowsTheCardUncut) {
    ServiceUsage brief;
    brief.error = "Sin conexión.";
    ServiceUsage wordy;
    wordy.error =
        "No se pudo renovar la sesión de Claude Code: el servidor rechazó el token de "
        "actualización. Abre Claude Code en una terminal e inicia sesión de nuevo; después pulsa "
        "Actualizar ahora para volver a intentarlo.";
    const Laid shortOne(brief);
    const Laid longOne(wordy);

    const QLabel* label = longOne.labelNamed("error");
    ASSERT_NE(label, nullptr);
    const int lineHeight = QFontMetrics(label->font()).lineSpacing();
    EXPECT_GE(label->height(), 3 * lineHeight) << "wraps onto several lines";
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "never cut off";
    EXPECT_LE(label->geometry().right(), longOne.section.card()->width());
    EXPECT_GT(longOne.section.card()->height(), shortOne.section.card()->height() + 2 * lineHeight);
}

}  // namespace
}  // namespace tarvenix::ui
