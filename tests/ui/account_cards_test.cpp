// The panel with two accounts of each service: one card per account, each service's first and then
// its others, the account's name in the header. Set TARVENIX_ACCOUNT_PICTURES to a folder to keep
// the light and dark pictures.

#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QPalette>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "settings/app_settings.h"
#include "tray_app_rig.h"
#include "ui/panel/limits_panel_view.h"
#include "ui/panel/panel_renderer.h"
#include "ui/panel/service_section.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

using testing::ensureQtApplication;
using testing::StoreRig;

constexpr Instant kNow = 1'800'000'000;
// As long as a name may be.
constexpr const char* kLongName = "Cuenta de la oficina de Sevilla, grupo B";

ServiceUsage usageOf(const std::string& service, const std::string& plan,
                     std::vector<double> usedPercents) {
    ServiceUsage usage;
    usage.planBadge = plan;
    usage.updatedAt = kNow - 30;
    const std::vector<std::string> titles = {"Sesión de 5 h", "Semanal"};
    for (std::size_t i = 0; i < usedPercents.size(); ++i) {
        usage.rows.push_back(LimitRow{.id = service + "-" + std::to_string(i),
                                      .title = titles[i % titles.size()],
                                      .usedPercent = usedPercents[i],
                                      .resetsAt = kNow + 3600.0 * (i + 1) * 5,
                                      .windowSeconds = 3600.0 * (i + 1) * 5});
    }
    return usage;
}

// The headers of the panel's cards, top to bottom.
std::vector<std::string> cardHeaders(const LimitsPanelView& view) {
    std::vector<std::string> headers;
    for (const ServiceSection* card :
         view.sections()->findChildren<ServiceSection*>(Qt::FindDirectChildrenOnly)) {
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            const std::string text = label->text().toStdString();
            if (text.starts_with("Claude Code") || text.starts_with("Codex ·") || text == "Codex")
                headers.push_back(text);
        }
    }
    return headers;
}

QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x26, 0x26, 0x28);
    const QColor text(0xF2, 0xF2, 0xF7);
    for (const auto role : {QPalette::Window, QPalette::AlternateBase, QPalette::Button})
        palette.setColor(role, window);
    palette.setColor(QPalette::Base, QColor(0x1C, 0x1C, 0x1E));
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, text);
    return palette;
}

class AccountCards : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        rig.clock.set(kNow);
        const std::filesystem::path home = rig.home.path();
        rig.accounts = {{ServiceId::claude, home / ".claude", ""},
                        {ServiceId::claude, home / ".claude-work", "Trabajo"},
                        {ServiceId::codex, home / ".codex", ""},
                        {ServiceId::codex, home / ".codex-personal", "Personal"}};
        rig.claudeAnswer = usageOf("claude", "Max", {37, 52});
        rig.otherAnswers["Trabajo"] = usageOf("claude", "Pro", {91, 12});
        rig.otherAnswers[kLongName] = usageOf("codex", "Pro", {5});
        rig.codexAnswer = usageOf("codex", "Plus", {20, 64});
        ServiceUsage missing;
        missing.error = "No encontré credenciales de Codex en ~/.codex-personal.";
        missing.errorKind = ErrorKind::signedOut;
        rig.otherAnswers["Personal"] = missing;
        rig.makeStore();
        rig.settle();
    }

    StoreRig rig;
};

TEST_F(AccountCards, OneCardPerAccountOfAShownService) {
    LimitsPanelView view(*rig.store, rig.settings, *rig.changes, {});
    EXPECT_EQ(cardHeaders(view), (std::vector<std::string>{"Claude Code", "Claude Code · Trabajo",
                                                           "Codex", "Codex · Personal"}));
    AppSettings::setShown(rig.settings, ServiceId::claude, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(cardHeaders(view), (std::vector<std::string>{"Codex", "Codex · Personal"}));
    AppSettings::setShown(rig.settings, ServiceId::claude, true);
    QCoreApplication::processEvents();

    // A renamed account is a new header once the store has it.
    rig.accounts[1].name = "Empresa";
    rig.otherAnswers["Empresa"] = rig.otherAnswers["Trabajo"];
    rig.store->refresh();
    rig.settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(cardHeaders(view), (std::vector<std::string>{"Claude Code", "Claude Code · Empresa",
                                                           "Codex", "Codex · Personal"}));
}

TEST_F(AccountCards, RendersInALightAndADarkPalette) {
    // A name of forty characters wraps in its header instead of widening the panel.
    rig.accounts.push_back({ServiceId::codex, rig.home.path() / "oficina", kLongName});
    rig.store->refresh();
    rig.settle();
    const char* folder = std::getenv("TARVENIX_ACCOUNT_PICTURES");
    const QPalette previous = QApplication::palette();
    for (const auto& [name, palette] : {std::pair{"accounts-light.png", previous},
                                        std::pair{"accounts-dark.png", darkPalette()}}) {
        QApplication::setPalette(palette);
        const QImage image = renderPanelImage(*rig.store, rig.settings, 2.0);
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.width(), 720);
        if (folder && *folder) {
            const std::filesystem::path file = std::filesystem::path(folder) / name;
            EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
        }
    }
    QApplication::setPalette(previous);
}

// An account added while a refresh runs is fetched as soon as that refresh is over, not at the
// next interval: the refresh the change asks for would be dropped meanwhile.
TEST(AccountsInApp, AnAccountAddedDuringARefreshIsFetchedRightAfter) {
    testing::TrayAppRig rig;
    AppSettings::setHasShownWelcome(rig.settings, true);
    std::promise<void> release;
    rig.holdClaude = release.get_future().share();
    rig.make(QDBusConnection(QStringLiteral("no-bus")));
    rig.app->start();
    ASSERT_TRUE(testing::spinUntil([&] { return rig.app->store().isRefreshing(); }));
    {
        std::lock_guard lock(rig.mutex);
        rig.accounts.insert(rig.accounts.begin() + 1,
                            {ServiceId::claude, rig.home.path() / ".claude-work", "Trabajo"});
    }
    ASSERT_TRUE(rig.settings.write(
        "accounts",
        nlohmann::json::array({{{"service", "claude"}, {"folder", "~/.claude-work"}}})));
    QCoreApplication::processEvents();
    ASSERT_TRUE(rig.app->store().isRefreshing());
    release.set_value();
    ASSERT_TRUE(testing::spinUntil([&] { return rig.app->store().accounts().size() == 3; }));
    rig.settle();
    EXPECT_EQ(rig.app->store().accounts()[1].account.name, "Trabajo");
    EXPECT_EQ(rig.claudeFetches.load(), 3);
}

}  // namespace
}  // namespace tarvenix::ui
