#include "ui/panel/limits_panel_view.h"

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <gtest/gtest.h>

#include "settings/app_settings.h"
#include "settings/settings_keys.h"
#include "ui/panel/limit_row_view.h"
#include "ui/panel/service_section.h"
#include "ui/panel/update_banner.h"
#include "ui/theme.h"
#include "ui/widgets/plain_text_button.h"
#include "ui/widgets/round_icon_button.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

using testing::countVisibleLabels;
using testing::ensureQtApplication;
using testing::StoreRig;

ServiceUsage usageWithRows(std::vector<double> usedPercents, Instant now) {
    ServiceUsage usage;
    usage.planBadge = "Pro";
    int n = 0;
    for (double used : usedPercents) {
        const std::string id = std::to_string(n++);
        usage.rows.push_back(LimitRow{.id = "claude-" + id,
                                      .title = "Límite " + id,
                                      .usedPercent = used,
                                      .resetsAt = now + 3600});
    }
    usage.updatedAt = now;
    return usage;
}

class LimitsPanelViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        rig.claudeAnswer = usageWithRows({16, 41}, rig.clock.now());
        rig.codexAnswer = usageWithRows({83}, rig.clock.now());
    }
    // The store's first refresh done, then the panel made over it.
    std::unique_ptr<LimitsPanelView> settledPanel(PanelActions actions = {}) {
        rig.makeStore();
        rig.settle();
        auto panel = std::make_unique<LimitsPanelView>(*rig.store, rig.settings, *rig.changes,
                                                       std::move(actions));
        panel->show();  // on the offscreen platform: laid out as on screen
        return panel;
    }
    static QList<ServiceSection*> sectionsOf(const LimitsPanelView& panel) {
        return panel.sections()->findChildren<ServiceSection*>();
    }
    static void deliverQueuedChanges() { QCoreApplication::processEvents(); }

    StoreRig rig;
};

struct VisibilityCase {
    const char* name;
    bool showClaude;
    bool showCodex;
    std::vector<const char*> names;  // the cards' headings, in order
};

void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.name; }

class PanelVisibility : public LimitsPanelViewTest,
                        public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(PanelVisibility, EachCardFollowsItsOwnSetting) {
    const VisibilityCase& c = GetParam();
    AppSettings::setShown(rig.settings, ServiceId::claude, c.showClaude);
    AppSettings::setShown(rig.settings, ServiceId::codex, c.showCodex);
    const auto panel = settledPanel();

    const auto sections = sectionsOf(*panel);
    ASSERT_EQ(static_cast<std::size_t>(sections.size()), c.names.size());
    for (qsizetype i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(countVisibleLabels(sections[i], QString::fromUtf8(c.names[i])), 1) << i;
    }
    const int hints = countVisibleLabels(
        panel.get(), QStringLiteral("Ambos servicios están ocultos. Actívalos en Ajustes."));
    EXPECT_EQ(hints, c.names.empty() ? 1 : 0);
    // A hidden service is never fetched.
    EXPECT_EQ(rig.claudeFetches.load(), c.showClaude ? 1 : 0);
    EXPECT_EQ(rig.codexFetches.load(), c.showCodex ? 1 : 0);
    // Header and footer are there whatever the cards.
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("Límites")), 1);
    EXPECT_TRUE(panel->quitButton()->isVisibleTo(panel.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PanelVisibility,
    ::testing::Values(VisibilityCase{"both_shown", true, true, {"Claude Code", "Codex"}},
                      VisibilityCase{"only_claude", true, false, {"Claude Code"}},
                      VisibilityCase{"only_codex", false, true, {"Codex"}},
                      VisibilityCase{"both_hidden_shows_the_hint", false, false, {}}),
    [](const ::testing::TestParamInfo<VisibilityCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(LimitsPanelViewTest, FooterNamesTheInterval) {
    struct Case {
        std::optional<long long> stored;
        const char* text;
    };
    const Case cases[] = {{1, "Se actualiza cada minuto"},
                          {2, "Se actualiza cada 2 min"},
                          {15, "Se actualiza cada 15 min"},
                          {std::nullopt, "Se actualiza cada 5 min"}};
    rig.makeStore();
    for (const Case& c : cases) {
        if (c.stored) {
            rig.settings.write(SettingsKeys::kRefreshIntervalMinutes, *c.stored);
        } else {
            rig.settings.remove(SettingsKeys::kRefreshIntervalMinutes);
        }
        const LimitsPanelView panel(*rig.store, rig.settings, *rig.changes, {});
        EXPECT_EQ(panel.intervalLabel()->text().toStdString(), c.text);
    }
}

TEST_F(LimitsPanelViewTest, BannerStandsBetweenHeaderAndCardsOnlyWhileAnUpdateIsKnown) {
    std::string opened;
    PanelActions actions;
    actions.openUrl = [&opened](const std::string& url) { opened = url; };
    const auto panel = settledPanel(actions);
    EXPECT_EQ(panel->banner(), nullptr);
    const int cardsTopWithout = panel->sections()->y();
    const int heightWithout = panel->height();

    // The next refresh finds an update; the open panel shows it at once.
    rig.update = UpdateInfo{"1.4.0", "https://example.com/tarvenix-1.4.0.tar.gz", "notas"};
    rig.store->refresh();
    rig.settle();
    const UpdateBanner* banner = panel->banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->headline()->text(), QStringLiteral("Nueva versión 1.4.0 disponible"));
    EXPECT_EQ(banner->hint()->text(), QStringLiteral("Haz clic para descargar"));
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("notas")), 0);
    EXPECT_GT(banner->y(), panel->refreshButton()->mapTo(panel.get(), QPoint(0, 27)).y());
    EXPECT_EQ(banner->width(), LimitsPanelView::kWidth - 32);
    // The cards move down by the banner and one gap, and the panel grows by as much.
    EXPECT_EQ(panel->sections()->y(), cardsTopWithout + banner->height() + 14);
    EXPECT_EQ(panel->height(), heightWithout + banner->height() + 14);

    const_cast<UpdateBanner*>(banner)->click();
    EXPECT_EQ(opened, "https://example.com/tarvenix-1.4.0.tar.gz");
}

TEST_F(LimitsPanelViewTest, AlwaysThreeHundredSixtyWideWhateverTheContent) {
    rig.claudeAnswer.error =
        std::string(600, 'x').replace(0, 40, "Error largo sin espacios y con espacios ");
    rig.update = UpdateInfo{"10.20.30-beta.1+build.5", "https://example.com/d", std::nullopt};
    const auto busy = settledPanel();
    AppSettings::setShown(rig.settings, ServiceId::claude, false);
    AppSettings::setShown(rig.settings, ServiceId::codex, false);
    LimitsPanelView empty(*rig.store, rig.settings, *rig.changes, {});
    empty.show();

    for (const LimitsPanelView* panel : {busy.get(), &empty}) {
        EXPECT_EQ(panel->width(), 360);
        for (const ServiceSection* section : sectionsOf(*panel)) {
            EXPECT_EQ(section->width(), 328);
        }
    }
    EXPECT_GT(busy->height(), empty.height());
    // The unbroken error text still stays inside the panel.
    const QLabel* error = busy->findChild<QLabel*>("error");
    ASSERT_NE(error, nullptr);
    EXPECT_LE(error->mapTo(busy.get(), QPoint(error->width(), 0)).x(), 360 - 16);
}

TEST_F(LimitsPanelViewTest, RefreshButtonSpinsWhileRefreshingAndStaysClickable) {
    const auto panel = settledPanel();
    auto* refresh = const_cast<RoundIconButton*>(panel->refreshButton());
    EXPECT_FALSE(refresh->isBusy());
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Actualizar ahora"));
    EXPECT_EQ(panel->settingsButton()->toolTip(), QStringLiteral("Ajustes"));

    refresh->click();  // returns at once; the fetches run in the background
    EXPECT_TRUE(refresh->isBusy());
    EXPECT_EQ(refresh->size(), QSize(28, 28));
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Actualizar ahora"));
    refresh->click();  // still reacts; the store drops the overlapping call
    rig.settle();
    EXPECT_FALSE(refresh->isBusy());
    EXPECT_EQ(rig.claudeFetches.load(), 2);
}

TEST_F(LimitsPanelViewTest, ButtonsCallTheHostsActions) {
    int settingsOpened = 0;
    int quits = 0;
    PanelActions actions;
    actions.openSettings = [&] { ++settingsOpened; };
    actions.quit = [&] { ++quits; };
    const auto panel = settledPanel(actions);
    const_cast<RoundIconButton*>(panel->settingsButton())->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(panel->quitButton()->text(), QStringLiteral("Salir"));
    const_cast<PlainTextButton*>(panel->quitButton())->click();
    EXPECT_EQ(quits, 1);
}

TEST_F(LimitsPanelViewTest, SettingChangedOnAnotherThreadRedrawsTheOpenPanel) {
    const auto panel = settledPanel();
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("84 % restante")), 1);

    std::thread writer([this] {
        rig.settings.write(SettingsKeys::kPercentMode, "used");
        rig.settings.write(SettingsKeys::kShowCodex, false);
        rig.settings.write(SettingsKeys::kRefreshIntervalMinutes, 30);
    });
    writer.join();
    deliverQueuedChanges();
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("16 % usado")), 1);
    EXPECT_EQ(sectionsOf(*panel).size(), 1);
    EXPECT_EQ(panel->intervalLabel()->text(), QStringLiteral("Se actualiza cada 30 min"));

    // Only the exact word "used" selects used mode.
    rig.settings.write(SettingsKeys::kPercentMode, "Used");
    deliverQueuedChanges();
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("84 % restante")), 1);
}

TEST_F(LimitsPanelViewTest, StoreClockMovesTheRelativeTimes) {
    const auto panel = settledPanel();
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("Actualizado hace 0 s")), 2);
    // The clock and the store's ticks, at each minute the countdowns turn: only `now` moves, no
    // refresh is due.
    rig.executor.advance(90);
    rig.executor.runPending();
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("Actualizado hace 1 min")), 2);
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("Se reinicia en 58m")), 3);
}

// What merely moves on is shown in the widgets already there; only a change of shape, such as
// another number of rows or of cards, makes new ones.
TEST_F(LimitsPanelViewTest, ChangesOfValueKeepTheWidgetsAndChangesOfShapeMakeNewOnes) {
    rig.update = UpdateInfo{"1.4.0", "https://example.com/1.4.0", std::nullopt};
    const auto panel = settledPanel();
    const QPointer<const UpdateBanner> banner = panel->banner();
    const QPointer<QWidget> sections = const_cast<QWidget*>(panel->sections());
    const QList<LimitRowView*> rows = panel->findChildren<LimitRowView*>();
    ASSERT_EQ(rows.size(), 3);
    const QPointer<LimitRowView> firstRow = rows[0];

    // A tick, then a refresh with other values, a newer version and the other percent mode.
    rig.executor.advance(30);
    rig.executor.runPending();
    rig.claudeAnswer = usageWithRows({50, 41}, rig.clock.now());
    rig.update = UpdateInfo{"1.5.0", "https://example.com/1.5.0", std::nullopt};
    AppSettings::setPercentMode(rig.settings, PercentMode::used);
    deliverQueuedChanges();
    rig.store->refresh();
    rig.settle();
    EXPECT_EQ(panel->banner(), banner.data());
    EXPECT_EQ(panel->sections(), sections.data());
    EXPECT_EQ(panel->findChildren<LimitRowView*>(), rows);
    ASSERT_FALSE(firstRow.isNull());
    EXPECT_EQ(firstRow->percentLabel()->text(), QStringLiteral("50 % usado"));
    EXPECT_EQ(banner->headline()->text(), QStringLiteral("Nueva versión 1.5.0 disponible"));
    // Claude's record is new; Codex's, fetched again unchanged, is 30 seconds old.
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("Actualizado hace 0 s")), 1);
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("Actualizado hace 30 s")), 1);

    // Another number of rows fills that card afresh.
    rig.claudeAnswer = usageWithRows({5, 6, 7}, rig.clock.now());
    rig.store->refresh();
    rig.settle();
    EXPECT_TRUE(firstRow.isNull());
    EXPECT_EQ(panel->findChildren<LimitRowView*>().size(), 4);
    EXPECT_EQ(countVisibleLabels(panel.get(), QStringLiteral("7 % usado")), 1);

    // Another set of cards makes the sections again; the banner stays.
    AppSettings::setShown(rig.settings, ServiceId::claude, false);
    deliverQueuedChanges();
    EXPECT_TRUE(sections.isNull());
    EXPECT_EQ(sectionsOf(*panel).size(), 1);
    EXPECT_EQ(panel->banner(), banner.data());
}

// A panel made before the first answers come in grows to hold them, row by row exactly as a
// panel made after them is laid out, whether it was on screen or hidden meanwhile: a card filled
// afresh must not keep the height of what it held before.
TEST_F(LimitsPanelViewTest, APanelMadeBeforeTheAnswersIsLaidOutAsOneMadeAfterThem) {
    for (const bool shownMeanwhile : {true, false}) {
        SCOPED_TRACE(shownMeanwhile ? "shown while the answers came" : "hidden while they came");
        StoreRig local;
        local.claudeAnswer = rig.claudeAnswer;
        local.codexAnswer = rig.codexAnswer;
        local.makeStore();
        LimitsPanelView early(*local.store, local.settings, *local.changes, PanelActions{});
        if (shownMeanwhile) early.show();
        ASSERT_EQ(early.findChildren<LimitRowView*>().size(), 0) << "still loading";
        local.settle();
        early.show();

        LimitsPanelView later(*local.store, local.settings, *local.changes, PanelActions{});
        later.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(early.height(), later.height());
        const QList<LimitRowView*> earlyRows = early.findChildren<LimitRowView*>();
        const QList<LimitRowView*> laterRows = later.findChildren<LimitRowView*>();
        ASSERT_EQ(earlyRows.size(), 3);
        ASSERT_EQ(laterRows.size(), 3);
        for (qsizetype i = 0; i < earlyRows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(earlyRows[i]->geometry(), laterRows[i]->geometry());
            EXPECT_EQ(earlyRows[i]->percentLabel()->geometry(),
                      laterRows[i]->percentLabel()->geometry());
        }
    }
}

TEST_F(LimitsPanelViewTest, PaletteChangeRedrawsInTheNewColours) {
    const auto panel = settledPanel();
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    const QColor text(0xF2, 0xF2, 0xF7);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        dark.setColor(role, text);
    }
    dark.setColor(QPalette::Window, QColor(0x26, 0x26, 0x28));
    dark.setColor(QPalette::Base, QColor(0x1C, 0x1C, 0x1E));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();  // the change reaches widgets through the event loop
    const QLabel* title = nullptr;
    const QLabel* percent = nullptr;
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Límites")) title = label;
        if (label->text() == QStringLiteral("84 % restante")) percent = label;
    }
    const QColor titleColour = title ? Theme::textColour(title) : QColor();
    const QColor percentColour = percent ? Theme::textColour(percent) : QColor();
    QApplication::setPalette(light);
    EXPECT_EQ(titleColour, text);
    EXPECT_EQ(percentColour, text);
}

TEST_F(LimitsPanelViewTest, NumbersIgnoreTheProcessLocale) {
    rig.settings.write(SettingsKeys::kRefreshIntervalMinutes, 1440);
    rig.claudeAnswer = usageWithRows({33.5}, rig.clock.now());
    const QLocale previous;
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // A comma locale with digit grouping; without glibc's German data, Qt's own default still is.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const auto panel = settledPanel();
    const QString interval = panel->intervalLabel()->text();
    const int percent = countVisibleLabels(panel.get(), QStringLiteral("67 % restante"));
    std::setlocale(LC_ALL, previousC.c_str());
    QLocale::setDefault(previous);
    EXPECT_EQ(interval, QStringLiteral("Se actualiza cada 1440 min"));
    EXPECT_EQ(percent, 1);
}

}  // namespace
}  // namespace tarvenix::ui
