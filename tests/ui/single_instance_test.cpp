#include "ui/single_instance.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSocketNotifier>
#include <gtest/gtest.h>

#include "cli/running_program.h"
#include "model/machine_exchange.h"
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

// A command-line run asks over the same socket and gets its output whole, without a panel opening.
TEST(SingleInstanceTest, AnswersAnOutputRequestWholeAndCloses) {
    testing::ensureQtApplication();
    testing::TempHome runtime;
    SingleInstance first(QString::fromStdString(runtime.path().string()));
    ASSERT_TRUE(first.claim());
    int panels = 0;
    QObject::connect(&first, &SingleInstance::openPanelRequested, [&] { ++panels; });
    std::vector<MachineKind> asked;
    first.answerQuestion = [&asked](MachineKind kind) {
        asked.push_back(kind);
        return MachineExchange::encode({0, "C 63%\n", ""});
    };

    // The asking side blocks, so it runs beside the event loop that answers.
    std::optional<std::string> answer;
    std::atomic<bool> done = false;
    std::thread asking([&] {
        answer = Entry::askRunningProgram(Entry::programSocket(runtime.path()),
                                          MachineExchange::request(MachineKind::status),
                                          std::chrono::seconds(5));
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done.load(); }, 6000));
    asking.join();
    EXPECT_EQ(answer, MachineExchange::encode({0, "C 63%\n", ""}));
    EXPECT_EQ(asked, std::vector<MachineKind>{MachineKind::status});
    EXPECT_EQ(panels, 0);
    EXPECT_FALSE(Entry::askRunningProgram(runtime.path() / "nobody.socket",
                                          MachineExchange::request(MachineKind::status),
                                          std::chrono::seconds(1)));
}

int connectTo(const std::filesystem::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the other end has closed the connection.
bool closedByTheTray(int fd) {
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The JSON output, asked from beside the event loop that answers it.
std::optional<std::string> askForAnswer(const std::filesystem::path& folder) {
    std::optional<std::string> answer;
    std::atomic<bool> done = false;
    std::thread asking([&] {
        answer = Entry::askRunningProgram(Entry::programSocket(folder),
                                          MachineExchange::request(MachineKind::json),
                                          std::chrono::seconds(5));
        done = true;
    });
    spinUntil([&] { return done.load(); }, 6000);
    asking.join();
    return answer;
}

// An answer far larger than the socket takes at once goes out as the asking side reads it, while
// the tray's event loop stays free.
TEST(SingleInstanceTest, AnAnswerLargerThanTheSocketsBufferArrivesWhole) {
    testing::ensureQtApplication();
    testing::TempHome runtime;
    SingleInstance first(QString::fromStdString(runtime.path().string()));
    ASSERT_TRUE(first.claim());
    const std::string large = MachineExchange::encode({0, std::string(900 * 1024, 'x'), ""});
    first.answerQuestion = [&large](MachineKind) { return large; };
    EXPECT_EQ(askForAnswer(runtime.path()), large);
}

const std::string kAnswer = MachineExchange::encode({0, "{}\n", ""});

// A tray program with its answer, in a runtime folder of the test's own.
class TrayDoor : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ensureQtApplication();
        ASSERT_TRUE(instance.claim());
        instance.answerQuestion = [](MachineKind) { return kAnswer; };
    }
    void TearDown() override {
        for (int fd : clients) ::close(fd);
    }

    std::filesystem::path socket() const { return Entry::programSocket(runtime.path()); }

    testing::TempHome runtime;
    SingleInstance instance{QString::fromStdString(runtime.path().string())};
    std::vector<int> clients;
};

// What a caller may do to the socket; each is closed by the tray, which still answers after.
struct DoorCase {
    const char* name;
    std::function<void(const std::filesystem::path& socket, std::vector<int>& clients)> knock;
};
void PrintTo(const DoorCase& c, std::ostream* out) { *out << c.name; }

class TrayDoorKnocks : public TrayDoor, public ::testing::WithParamInterface<DoorCase> {};

TEST_P(TrayDoorKnocks, EndInAClosedConnectionAndTheNextRequestIsAnswered) {
    GetParam().knock(socket(), clients);
    ASSERT_FALSE(clients.empty());
    EXPECT_TRUE(
        spinUntil([&] { return std::all_of(clients.begin(), clients.end(), closedByTheTray); },
                  SingleInstance::kConnectionLimitMs + 5000));
    EXPECT_EQ(askForAnswer(runtime.path()), kAnswer);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, TrayDoorKnocks,
    ::testing::Values(DoorCase{"a_request_without_a_line_end",
                               [](const std::filesystem::path& socket, std::vector<int>& clients) {
                                   const int fd = connectTo(socket);
                                   clients.push_back(fd);
                                   // Far more than a request: the tray stops taking it in and hangs
                                   // up, so the sending fails long before it is all gone.
                                   const std::string chunk(64 * 1024, 'r');
                                   std::size_t sent = 0;
                                   const std::size_t whole = std::size_t{64} << 20;
                                   while (sent < whole) {
                                       const ssize_t n = ::send(fd, chunk.data(), chunk.size(),
                                                                MSG_DONTWAIT | MSG_NOSIGNAL);
                                       if (n > 0) {
                                           sent += static_cast<std::size_t>(n);
                                       } else if (n < 0 &&
                                                  (errno == EAGAIN || errno == EWOULDBLOCK)) {
                                           spinUntil([] { return false; }, 20);
                                       } else {
                                           break;
                                       }
                                   }
                                   EXPECT_LT(sent, whole)
                                       << "the tray took the whole endless line in";
                               }},
                      DoorCase{"an_idle_connection",
                               [](const std::filesystem::path& socket, std::vector<int>& clients) {
                                   clients.push_back(connectTo(socket));
                               }},
                      DoorCase{"a_request_that_never_ends_its_line",
                               [](const std::filesystem::path& socket, std::vector<int>& clients) {
                                   const int fd = connectTo(socket);
                                   clients.push_back(fd);
                                   ::send(fd, "reco", 4, MSG_NOSIGNAL);
                               }},
                      DoorCase{"more_connections_than_it_serves",
                               [](const std::filesystem::path& socket, std::vector<int>& clients) {
                                   for (int i = 0; i < 3 * SingleInstance::kMaxConnections; ++i)
                                       clients.push_back(connectTo(socket));
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// Out of descriptors, Qt's own local server would close for good; this one waits and goes on.
TEST_F(TrayDoor, KeepsListeningAfterRunningOutOfDescriptors) {
    // Once before: UBSan checks a type's first use through a pipe of its own, which it could not
    // open later, with no descriptor left.
    ASSERT_TRUE(askForAnswer(runtime.path()));
    {
        const int fd = connectTo(socket());
        QSocketNotifier(fd, QSocketNotifier::Read).setEnabled(false);
        ::close(fd);
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const auto open =
        static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator{}));
    rlimit low = saved;
    low.rlim_cur = open + 16;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Every descriptor left goes to a caller waiting in the queue, so the tray has none to take
    // them with.
    for (int fd = connectTo(socket()); fd >= 0; fd = connectTo(socket())) clients.push_back(fd);
    // The events alone, with no event loop of the test's own to make meanwhile.
    for (int turn = 0; turn < 3 * SingleInstance::kAcceptPauseMs / 10; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ::usleep(10'000);
    }
    for (int fd : clients) ::close(fd);
    clients.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_TRUE(std::filesystem::exists(socket()));
    EXPECT_EQ(askForAnswer(runtime.path()), kAnswer);
}

}  // namespace
}  // namespace tarvenix::ui
