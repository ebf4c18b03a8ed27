#include "ui/single_instance.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <QDir>
#include <gtest/gtest.h>

#include "entry/records_exchange.h"
#include "entry/running_program.h"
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
    QObject::connect(&first, &SingleInstance::openPanelRequested, [&] { ++requests; });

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
    QObject::connect(&next, &SingleInstance::openPanelRequested, [&] { ++requests; });
    SingleInstance later(folder);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(later.askRunningToOpenPanel());
    EXPECT_TRUE(spinUntil([&] { return requests == 1; }));
}

// A command-line run asks over the same socket and gets the records line, without a panel opening.
TEST(SingleInstanceTest, AnswersARecordsRequestWithOneLineAndCloses) {
    testing::ensureQtApplication();
    testing::TempHome runtime;
    SingleInstance first(QString::fromStdString(runtime.path().string()));
    ASSERT_TRUE(first.claim());
    int panels = 0;
    QObject::connect(&first, &SingleInstance::openPanelRequested, [&] { ++panels; });
    first.answerRecords = [] { return std::string(R"({"claude":{},"codex":{}})"); };

    // The asking side blocks, so it runs beside the event loop that answers.
    std::optional<std::string> answer;
    std::atomic<bool> done = false;
    std::thread asking([&] {
        answer = Entry::askRunningProgram(Entry::programSocket(runtime.path()),
                                          Entry::kRecordsRequest, std::chrono::seconds(5));
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done.load(); }, 6000));
    asking.join();
    EXPECT_EQ(answer, std::optional<std::string>(R"({"claude":{},"codex":{}})"
                                                 "\n"));
    EXPECT_EQ(panels, 0);
    EXPECT_FALSE(Entry::askRunningProgram(runtime.path() / "nobody.socket", Entry::kRecordsRequest,
                                          std::chrono::seconds(1)));
}

}  // namespace
}  // namespace tarvenix::ui
