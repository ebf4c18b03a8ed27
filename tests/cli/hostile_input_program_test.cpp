#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/qt_module.h"
#include "cli/running_program.h"
#include "model/machine_exchange.h"
#include "model/printable_text.h"
#include "support/program_home.h"
#include "support/program_run.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

using nlohmann::json;
using testing::ProgramResult;
using testing::ScriptedResponse;
using testing::TempHome;
using testing::TlsTestServer;

constexpr uid_t kSomebodyElse = 65534;

// True when every line of `text` is what it would be made printable.
bool printable(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (PrintableText::clean(line) != line) return false;
        start = end + 1;
    }
    return true;
}

// Somebody else's program listening at `socket` and answering every caller with `answer`.
class ForeignListener {
  public:
    ForeignListener(const std::filesystem::path& socket, const std::string& answer) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        pid_ = ::fork();
        if (pid_ != 0) return;
        // Only system calls from here: the test's other threads did not come along.
        if (::setgid(kSomebodyElse) != 0 || ::setuid(kSomebodyElse) != 0) ::_exit(1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(address.sun_path, 0777) != 0 || ::listen(fd, 8) != 0)
            ::_exit(1);
        ::alarm(60);
        while (true) {
            const int caller = ::accept(fd, nullptr, nullptr);
            if (caller < 0) continue;
            char request[64];
            if (::read(caller, request, sizeof request) > 0)
                if (::write(caller, answer.data(), answer.size()) < 0) ::_exit(1);
            ::close(caller);
        }
    }
    ~ForeignListener() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    // Until its socket is there; false when it never came.
    static bool awaitSocket(const std::filesystem::path& socket) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (std::filesystem::exists(socket)) return true;
            ::usleep(10'000);
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
};

std::string forgedRecords() {
    return MachineExchange::encode(
        {0, "{\"planBadge\":\"<span color='red'>forged</span>\"}\n", ""});
}

// A socket of somebody else's is never believed, wherever it is found.
TEST(RunningProgram, AnAnswerFromAnotherUsersProgramIsNotBelieved) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's program needs root to start";
    TempHome folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const auto socket = Entry::programSocket(folder.path());
    ForeignListener listener(socket, forgedRecords());
    ASSERT_TRUE(ForeignListener::awaitSocket(socket));
    EXPECT_FALSE(Entry::askRunningProgram(socket, MachineExchange::request(MachineKind::json),
                                          std::chrono::seconds(2)));
}

class HostileInput : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::writeLoopbackSettings(home, server, {{"hasShownWelcome", true}});
        testing::writeFreshSessions(home);
        server.script("GET", "/backend-api/wham/usage",
                      {ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});
        server.script("GET", "/api/oauth/usage",
                      {ScriptedResponse::json(200, testing::fixture("claude-usage-limits.json"))});
    }

    ProgramResult run(std::vector<std::string> options, testing::Environment changes = {}) {
        options.insert(options.begin(), TARVENIX_BINARY);
        testing::Environment environment = testing::isolatedEnvironment(home);
        for (auto& [name, value] : changes) environment[name] = value;
        return testing::runProgram(options, environment);
    }

    TlsTestServer server;
    TempHome home;
};

// The scoped weekly limit's model name is the vendor's text, shown as it comes.
struct HostileText {
    const char* name;
    std::string literal;  // the JSON string as the server writes it, quotes included
    std::string shown;    // what every output shows of it
};
void PrintTo(const HostileText& c, std::ostream* out) { *out << c.name; }

class HostileTexts : public HostileInput, public ::testing::WithParamInterface<HostileText> {};

TEST_P(HostileTexts, ReachNoOutputAsControlsOrMarkup) {
    std::string answer = testing::fixture("claude-usage-limits.json");
    const std::string name = "\"Fable\"";
    answer.replace(answer.find(name), name.size(), GetParam().literal);
    server.script("GET", "/api/oauth/usage", {ScriptedResponse::json(200, answer)});
    const std::string& shown = GetParam().shown;

    const ProgramResult check = run({"--check"});
    EXPECT_NE(check.out.find(shown), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("ERROR"), std::string::npos) << "the answer was kept whole";
    EXPECT_TRUE(printable(check.out)) << check.out;
    EXPECT_TRUE(printable(check.err)) << check.err;

    const ProgramResult machine = run({"--json"});
    const json document = json::parse(machine.out);
    bool found = false;
    for (const json& row : document["services"][0]["rows"]) {
        const std::string title = row["title"];
        found = found || title.find(shown) != std::string::npos;
        EXPECT_TRUE(printable(title)) << title;
    }
    EXPECT_TRUE(found) << machine.out;

    const ProgramResult waybar = run({"--waybar"});
    const json line = json::parse(waybar.out);
    const std::string tooltip = line["tooltip"];
    EXPECT_NE(tooltip.find(PrintableText::escapeMarkup(shown)), std::string::npos) << tooltip;
    EXPECT_EQ(tooltip.find('<'), std::string::npos) << tooltip;
    EXPECT_TRUE(printable(tooltip)) << tooltip;
    EXPECT_TRUE(printable(line["text"].get<std::string>()));

    const ProgramResult status = run({"--status"});
    EXPECT_EQ(status.exitStatus, 0);
    EXPECT_TRUE(printable(status.out)) << status.out;
}

const std::string kBad = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Texts, HostileTexts,
    ::testing::Values(HostileText{"terminal_escapes", R"("\u001b[2J\u001b]0;pwned\u0007Fable")",
                                  kBad + "[2J" + kBad + "]0;pwned" + kBad + "Fable"},
                      HostileText{"line_breaks", R"("Fa\nb\rle")", "Fa" + kBad + "b" + kBad + "le"},
                      HostileText{"c1_controls_and_del", R"("\u009b31m\u007fFable")",
                                  kBad + "31m" + kBad + "Fable"},
                      HostileText{"a_bidirectional_override", R"("\u202eelbaF")", kBad + "elbaF"},
                      HostileText{"pango_markup", R"("<span size='xx-large'>Fable</span> & co")",
                                  "<span size='xx-large'>Fable</span> & co"},
                      HostileText{"a_lone_surrogate", R"("\ud800Fable")", kBad + "Fable"}),
    [](const auto& info) { return std::string(info.param.name); });

// A caBundle that is a named pipe would stall the first handshake for good.
TEST_F(HostileInput, ACaBundleThatIsAPipeEndsTheRunAndIsNamed) {
    const std::filesystem::path pipe = home.path() / "ca.pem";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    testing::writeLoopbackSettings(home, server, {{"caBundle", pipe.string()}});
    const ProgramResult check = run({"--check"});
    EXPECT_EQ(check.signal, 0);
    EXPECT_EQ(check.exitStatus, 0);
    EXPECT_NE(check.out.find("ERROR"), std::string::npos) << check.out;
    const std::string warning = "Aviso: el ajuste caBundle de " + home.settingsPath().string() +
                                " apunta a " + pipe.string() +
                                ", que no es un archivo normal; así no puedo verificar ningún "
                                "servidor\n";
    EXPECT_NE(check.err.find(warning), std::string::npos) << check.err;
    EXPECT_EQ(server.handshakes(), 0);
}

// Another local user who made $TMPDIR/tarvenix-<uid> first, and listens in it.
TEST_F(HostileInput, AFallbackFolderMadeBySomebodyElseIsNeitherAskedNorUsed) {
    SKIP_WITHOUT_QT_MODULE();
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
    TempHome tmp;
    std::filesystem::permissions(tmp.path(), std::filesystem::perms::all);
    const std::filesystem::path squat = tmp.path() / ("tarvenix-" + std::to_string(::getuid()));
    ASSERT_EQ(::mkdir(squat.c_str(), 0755), 0);
    ASSERT_EQ(::chown(squat.c_str(), kSomebodyElse, kSomebodyElse), 0);
    ForeignListener listener(Entry::programSocket(squat), forgedRecords());
    ASSERT_TRUE(ForeignListener::awaitSocket(Entry::programSocket(squat)));
    const testing::Environment outside = {{"XDG_RUNTIME_DIR", std::nullopt},
                                          {"TMPDIR", tmp.path().string()}};

    const ProgramResult machine = run({"--json", "-v"}, outside);
    const json document = json::parse(machine.out);
    EXPECT_EQ(document["source"], "fetch");
    EXPECT_EQ(document["services"][0]["planBadge"], "Max");
    EXPECT_NE(machine.err.find("no busco el programa de la bandeja: la carpeta " + squat.string() +
                               " es de otro usuario"),
              std::string::npos)
        << machine.err;

    // The tray program starts all the same, in a folder of its own, and answers there.
    testing::Environment environment = testing::isolatedEnvironment(home);
    environment["XDG_RUNTIME_DIR"] = std::nullopt;
    environment["TMPDIR"] = tmp.path().string();
    environment["QT_QPA_PLATFORM"] = "offscreen";
    testing::BackgroundProgram tray({TARVENIX_BINARY}, environment);
    ASSERT_TRUE(tray.started());
    bool answered = false;
    for (int attempt = 0; attempt < 200 && !answered; ++attempt) {
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
            if (entry.path() == squat) continue;
            answered =
                answered || Entry::askRunningProgram(Entry::programSocket(entry.path()),
                                                     MachineExchange::request(MachineKind::json),
                                                     std::chrono::seconds(2));
        }
        if (!answered) ::usleep(50'000);
    }
    EXPECT_TRUE(answered) << "the tray program did not start in a folder of its own";
}

// Root renewing a user's sessions with the user's HOME leaves nothing there the user cannot
// lock, replace or remove: lock files, the state folder and what is in it are the user's.
TEST_F(HostileInput, RootWorkingInAUsersHomeLeavesEverythingToTheUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "working in another user's home needs root";
    auto claude = json::parse(testing::fixture("claude-credentials-full.json"));
    claude["claudeAiOauth"]["expiresAt"] = 1000;
    home.write(".claude/.credentials.json", claude.dump());
    auto codex = json::parse(testing::fixture("codex-auth.json"));
    codex["last_refresh"] = "2020-01-01T00:00:00Z";
    home.write(".codex/auth.json", codex.dump());
    server.script("POST", "/v1/oauth/token",
                  {ScriptedResponse::json(200, testing::fixture("claude-token-ok.json"))});
    server.script("POST", "/oauth/token",
                  {ScriptedResponse::json(200, testing::fixture("codex-token-ok.json"))});
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
        ASSERT_EQ(::lchown(entry.path().c_str(), kSomebodyElse, kSomebodyElse), 0);
    ASSERT_EQ(::chown(home.path().c_str(), kSomebodyElse, kSomebodyElse), 0);

    const ProgramResult check = run({"--check"});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    EXPECT_EQ(check.out.find("ERROR"), std::string::npos) << check.out;
    EXPECT_NE(server.requestsTo("/v1/oauth/token").size(), 0u) << "nothing was renewed";

    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        struct stat info {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        entries.push_back(entry.path().lexically_relative(home.path()).string());
        EXPECT_EQ(info.st_uid, kSomebodyElse) << entries.back();
        EXPECT_EQ(info.st_gid, kSomebodyElse) << entries.back();
    }
    // The renewal took its lock, made in our state folder.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string& e) {
        return e.starts_with(".local/state/tarvenix/") && e.ends_with(".lock");
    })) << "no lock was taken";
}

}  // namespace
}  // namespace tarvenix
