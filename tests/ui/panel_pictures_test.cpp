// Writes the pictures of the panel shown in the documentation, from the sample usage answers, in
// a light and a dark palette. Runs only when TARVENIX_WRITE_DOCS names the folder to write to.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

#include "claude/claude_rows.h"
#include "codex/codex_rows.h"
#include "model/format_util.h"
#include "platform/json.h"
#include "support/temp_home.h"
#include "ui/panel/panel_renderer.h"
#include "ui/theme.h"
#include "ui/tray/tray_icon_image.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

using testing::ensureQtApplication;
using testing::fixture;
using testing::StoreRig;

// The sample Claude answer's session resets a little over two hours after this.
const Instant kNow = *FormatUtil::parseISODate(std::string("2026-09-07T16:47:00Z"));

QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x26, 0x26, 0x28);
    const QColor base(0x1C, 0x1C, 0x1E);
    const QColor text(0xF2, 0xF2, 0xF7);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Button, window);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        palette.setColor(role, text);
    }
    return palette;
}

void fillFromSamples(StoreRig& rig) {
    const auto claude = Json::parseObject(fixture("claude-usage-limits.json"));
    ASSERT_TRUE(claude);
    rig.claudeAnswer.rows = ClaudeProvider::parseRows(*claude);
    rig.claudeAnswer.planBadge = "Max";
    rig.claudeAnswer.updatedAt = kNow - 42;

    auto codex = Json::parseObject(fixture("codex-usage.json"));
    ASSERT_TRUE(codex);
    // The sample's absolute reset times lie in the past: keep only the relative ones.
    for (const char* window : {"primary_window", "secondary_window"}) {
        (*codex)["rate_limit"][window].erase("reset_at");
    }
    rig.codexAnswer.rows = CodexProvider::parseRows(*codex, kNow);
    rig.codexAnswer.planBadge = "Plus";
    rig.codexAnswer.updatedAt = kNow - 42;
}

// A window's worth of samples every 5 minutes, rising faster towards now to each row's figure.
void addHistory(ServiceUsage& usage) {
    for (LimitRow& row : usage.rows) {
        if (!row.resetsAt || !row.windowSeconds) continue;
        const Instant start = std::max(*row.resetsAt - *row.windowSeconds, kNow - 3 * 86'400.0);
        for (Instant at = start; at < kNow; at += 300) {
            const double share = (at - start) / (kNow - start);
            row.history.push_back({at, row.usedPercent * std::pow(share, 1.4)});
        }
        row.history.push_back({kNow, row.usedPercent});
    }
}

void writePicture(const QPalette& palette, bool withUpdate, const std::filesystem::path& file,
                  qreal fontPoints = 0, bool withHistory = false) {
    StoreRig rig;
    rig.clock.set(kNow);
    fillFromSamples(rig);
    if (withHistory) {
        addHistory(rig.claudeAnswer);
        addHistory(rig.codexAnswer);
    }
    if (withUpdate)
        rig.update = UpdateInfo{"1.4.0", "https://example.com/tarvenix-1.4.0.tar.gz", {}};
    rig.makeStore();
    rig.settle();
    const QPalette previous = QApplication::palette();
    const QFont previousFont = QApplication::font();
    QApplication::setPalette(palette);
    if (fontPoints > 0) {
        QFont larger = previousFont;
        larger.setPointSizeF(fontPoints);
        QApplication::setFont(larger);
    }
    const QImage image = renderPanelImage(*rig.store, rig.settings, 2.0);
    QApplication::setFont(previousFont);
    QApplication::setPalette(previous);
    ASSERT_FALSE(image.isNull());
    // 360 wide at two pixels each, wider in step with a larger font.
    EXPECT_EQ(image.width(), std::lround(720 * std::max(1.0, fontPoints / 10)));
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG")) << file;
}

TEST(PanelPictures, WritesTheDocumentationPictures) {
    const char* folder = std::getenv("TARVENIX_WRITE_DOCS");
    if (folder == nullptr || *folder == '\0') {
        GTEST_SKIP() << "set TARVENIX_WRITE_DOCS to the docs folder to write the pictures";
    }
    ensureQtApplication();
    writePicture(QApplication::palette(), false, std::filesystem::path(folder) / "panel.png", 0,
                 true);
    writePicture(darkPalette(), true, std::filesystem::path(folder) / "panel-dark.png", 0, true);
    writePicture(QApplication::palette(), false, std::filesystem::path(folder) / "panel-16pt.png",
                 16);
    // The tray's gauge as usual and while a limit asks for attention, at 48 pixels.
    QImage icons(2 * 48 + 16, 48, QImage::Format_ARGB32_Premultiplied);
    icons.fill(Qt::transparent);
    QPainter painter(&icons);
    painter.drawImage(0, 0, trayGaugeImage(48, QColor(0x30, 0x30, 0x30)));
    painter.drawImage(48 + 16, 0, trayGaugeImage(48, Theme::systemRed));
    painter.end();
    EXPECT_TRUE(icons.save(
        QString::fromStdString((std::filesystem::path(folder) / "tray-attention.png").string()),
        "PNG"));
}

}  // namespace
}  // namespace tarvenix::ui
