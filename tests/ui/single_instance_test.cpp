#include "ui/single_instance.h"

#include <fstream>

#include <QDir>
#include <gtest/gtest.h>

#include "support/temp_home.h"
#include "tray_app_rig.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

using testing::spinUntil;

TEST(SingleInstanceTest, ALaterStartAsksTheFirstToOpenItsPanel) {
    testing::ensureQtApplication();
    testing::TempHome runtime;
    const QString folder = QString::fromStdString(runtime.path().string());

    SingleInstance first(folder);
    ASSERT_TRUE(first.claim());
    int requests = 0;
    first.onOpenPanelRequested = [&] { ++requests; };

    SingleInstance second(folder);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(second.askRunningToOpenPanel());
    EXPECT_TRUE(spinUntil([&] { return requests == 1; }));
    // Only its owner may talk to the socket.
    const QFileInfo socket(QDir(folder).filePath("tarvenix.socket"));
    EXPECT_EQ(socket.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST(SingleInstanceTest, ASocketLeftByAnEndedRunDoesNotStopTheNextStart) {
    testing::ensureQtApplication();
    testing::TempHome runtime;
    const QString folder = QString::fromStdString(runtime.path().string());
    std::ofstream(runtime.path() / "tarvenix.socket") << "left over";
    {
        SingleInstance ended(folder);
        ASSERT_TRUE(ended.claim());
    }
    SingleInstance next(folder);
    ASSERT_TRUE(next.claim());
    int requests = 0;
    next.onOpenPanelRequested = [&] { ++requests; };
    SingleInstance later(folder);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(later.askRunningToOpenPanel());
    EXPECT_TRUE(spinUntil([&] { return requests == 1; }));
}

}  // namespace
}  // namespace tarvenix::ui
