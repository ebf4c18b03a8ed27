#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/qt_module.h"
#include "cli/running_program.h"
#include "model/machine_exchange.h"
#include "support/program_home.h"
#include "support/program_run.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

using nlohmann::json;
using testing::ProgramResult;
using testing::runProgram;
using testing::ScriptedResponse;
using testing::TempHome;
using testing::TlsTestServer;

// With no display, no bus and no home of the user's: none of these may need one.
struct ShortAnswerCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string outStart;
    std::string err;
};

void PrintTo(const ShortAnswerCase& c, std::ostream* out) { *out << c.name; }

class ShortAnswers : public ::testing::TestWithParam<ShortAnswerCase> {};

const std::string kHint = "Prueba «tarvenix --help» para ver las opciones.\n";

TEST_P(ShortAnswers, NeedNoDisplayAndNeverStartTheTray) {
    // Without a display the tray program says so from the Qt module.
    if (GetParam().arguments.empty()) {
        SKIP_WITHOUT_QT_MODULE();
    }
    TempHome home;
    std::vector<std::string> arguments = {TARVENIX_BINARY};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const ProgramResult result = runProgram(arguments, testing::isolatedEnvironment(home));
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    EXPECT_EQ(result.out.substr(0, GetParam().outStart.size()), GetParam().outStart);
    if (GetParam().outStart.empty()) {
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(result.err, GetParam().err);
    // The tray program would have claimed its lock.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "tarvenix.lock"));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ShortAnswers,
    ::testing::Values(
        ShortAnswerCase{"help", {"--help"}, 0, "Uso: tarvenix [opción…]\n", ""},
        ShortAnswerCase{"short_help_after_a_typo", {"--chek", "-h"}, 0, "Uso: tarvenix", ""},
        ShortAnswerCase{"version", {"--version"}, 0, "tarvenix 0.", ""},
        ShortAnswerCase{"a_typo",
                        {"--chek"},
                        2,
                        "",
                        "tarvenix: opción desconocida: --chek\n¿Quisiste decir --check?\n" + kHint},
        ShortAnswerCase{"a_bare_snapshot",
                        {"--snapshot"},
                        2,
                        "",
                        "tarvenix: falta la ruta del archivo después de --snapshot\n" + kHint},
        ShortAnswerCase{"two_outputs",
                        {"--waybar", "--status"},
                        2,
                        "",
                        "tarvenix: --waybar y --status no se pueden usar juntas\n" + kHint},
        ShortAnswerCase{"the_tray_without_any_display",
                        {},
                        1,
                        "",
                        "tarvenix: no encuentro ninguna pantalla gráfica (DISPLAY ni "
                        "WAYLAND_DISPLAY); sin ella usa --check, --json, --waybar o --status\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HelpText, ListsEveryOptionAndTheSettingsFile) {
    TempHome home;
    const ProgramResult result =
        runProgram({TARVENIX_BINARY, "--help"}, testing::isolatedEnvironment(home));
    for (const char* option : {"--check", "--json", "--waybar", "--status", "--snapshot RUTA",
                               "--history", "--since CUÁNDO", "--service S", "--format F",
                               "-v, --verbose", "-h, --help", "--version", "TARVENIX_DEBUG=1"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    EXPECT_NE(result.out.find("Ajustes: " + home.settingsPath().string() + "\n"),
              std::string::npos);
}

TEST(TrayProgram, ADisplayThatDoesNotAnswerEndsWithOneLineInsteadOfAnAbort) {
    SKIP_WITHOUT_QT_MODULE();
    TempHome home;
    testing::Environment environment = testing::isolatedEnvironment(home);
    environment["DISPLAY"] = ":97";
    const ProgramResult result = runProgram({TARVENIX_BINARY}, environment);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "tarvenix: no encuentro ninguna pantalla gráfica (DISPLAY ni WAYLAND_DISPLAY); sin "
              "ella usa --check, --json, --waybar o --status\n");
}

// The program in a home of its own, pointed at the loopback server.
class MachineOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::writeLoopbackSettings(home, server, {{"hasShownWelcome", true}});
        testing::writeFreshSessions(home);
    }

    void answerBoth() {
        server.script("GET", "/api/oauth/usage",
                      {ScriptedResponse::json(200, testing::fixture("claude-usage-limits.json"))});
        server.script("GET", "/backend-api/wham/usage",
                      {ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});
    }

    ProgramResult run(std::vector<std::string> options, testing::Environment changes = {}) {
        options.insert(options.begin(), TARVENIX_BINARY);
        testing::Environment environment = testing::isolatedEnvironment(home);
        for (auto& [name, value] : changes) environment[name] = value;
        return runProgram(options, environment);
    }

    std::size_t usageRequests() const {
        return server.requestsTo("/api/oauth/usage").size() +
               server.requestsTo("/backend-api/wham/usage").size();
    }

    TlsTestServer server;
    TempHome home;
};

TEST_F(MachineOutput, JsonHoldsBothServicesWithEveryDocumentedField) {
    answerBoth();
    const ProgramResult result = run({"--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const json document = json::parse(result.out);
    EXPECT_EQ(document["schemaVersion"], 3);
    EXPECT_EQ(document["source"], "fetch");
    ASSERT_EQ(document["services"].size(), 2u);
    const json& claude = document["services"][0];
    EXPECT_EQ(claude["id"], "claude");
    EXPECT_EQ(claude["name"], "Claude Code");
    EXPECT_EQ(claude["account"],
              json({{"name", nullptr}, {"folder", (home.path() / ".claude").string()}}));
    EXPECT_EQ(claude["planBadge"], "Max");
    EXPECT_TRUE(claude["error"].is_null());
    ASSERT_EQ(claude["rows"].size(), 3u);
    const json& session = claude["rows"][0];
    EXPECT_EQ(session["title"], "Sesión de 5 h");
    EXPECT_EQ(session["usedPercent"], 12.0);
    EXPECT_EQ(session["leftPercent"], 88.0);
    EXPECT_TRUE(session["id"].get<std::string>().starts_with("claude-"));
    EXPECT_TRUE(session["resetsAt"].get<std::string>().ends_with("Z"));
    EXPECT_EQ(session["secondsUntilReset"], 0) << "the fixture's reset has passed";
    EXPECT_TRUE(session.contains("detail"));
    EXPECT_TRUE(session.contains("projection"));

    const json& codex = document["services"][1];
    EXPECT_EQ(codex["id"], "codex");
    EXPECT_EQ(codex["planBadge"], "Plus");
    ASSERT_EQ(codex["rows"].size(), 2u);
    EXPECT_EQ(codex["rows"][0]["resetsAt"], "2026-05-25T11:21:57.000Z");
    EXPECT_EQ(codex["rows"][1]["usedPercent"], 30.0);
    EXPECT_EQ(result.err, "");
}

TEST_F(MachineOutput, EveryFetchIsRecordedAndHistoryPrintsItFromTheFileAlone) {
    answerBoth();
    ASSERT_EQ(run({"--json"}).exitStatus, 0);
    answerBoth();
    ASSERT_EQ(run({"--check"}).exitStatus, 0);
    const std::size_t fetched = usageRequests();
    const auto file = home.path() / ".local" / "state" / "tarvenix" / "history.sqlite3";
    EXPECT_EQ(testing::modeOf(file), 0600u);

    const ProgramResult csv = run({"--history", "--service", "codex"});
    ASSERT_EQ(csv.exitStatus, 0) << csv.err;
    EXPECT_TRUE(csv.out.starts_with(
        "fetchedAt,service,account,rowId,title,usedPercent,resetsAt,windowSeconds\n"));
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 1 + 2 * 2) << csv.out;
    EXPECT_NE(csv.out.find(",codex,,"), std::string::npos);
    EXPECT_EQ(csv.out.find(",claude,"), std::string::npos);

    const ProgramResult all = run({"--history", "--since", "1h", "--format", "json"});
    ASSERT_EQ(all.exitStatus, 0) << all.err;
    const json samples = json::parse(all.out);
    ASSERT_EQ(samples.size(), 2u * (3 + 2));
    EXPECT_EQ(std::count_if(samples.begin(), samples.end(),
                            [](const json& sample) { return sample["service"] == "claude"; }),
              2 * 3);
    EXPECT_TRUE(samples[0]["fetchedAt"].get<std::string>().ends_with("Z"));
    EXPECT_TRUE(samples[0].contains("windowSeconds"));
    EXPECT_EQ(run({"--history", "--since", "2100-01-01"}).out,
              "fetchedAt,service,account,rowId,title,usedPercent,resetsAt,windowSeconds\n");
    EXPECT_EQ(usageRequests(), fetched) << "--history fetches nothing";
}

TEST_F(MachineOutput, OneFailingServiceMakesJsonExitOneAndWaybarStillZero) {
    server.script("GET", "/api/oauth/usage", {ScriptedResponse::json(503, "busy")});
    server.script("GET", "/backend-api/wham/usage",
                  {ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});
    const ProgramResult json_ = run({"--json"});
    EXPECT_EQ(json_.exitStatus, 1);
    const json document = json::parse(json_.out);
    EXPECT_EQ(document["services"][0]["error"], "No pude consultar el uso de Claude (HTTP 503).");
    EXPECT_TRUE(document["services"][0]["rows"].empty());
    EXPECT_TRUE(document["services"][1]["error"].is_null());

    server.script("GET", "/api/oauth/usage", {ScriptedResponse::json(503, "busy")});
    server.script("GET", "/backend-api/wham/usage",
                  {ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});
    const ProgramResult waybar = run({"--waybar"});
    EXPECT_EQ(waybar.exitStatus, 0);
    EXPECT_EQ(waybar.out.find('\n'), waybar.out.size() - 1) << "one line";
    const json line = json::parse(waybar.out);
    // Codex's worst limit has 17 % left: worse than an error only in name, it is a warning.
    EXPECT_EQ(line["class"], "warning");
    EXPECT_EQ(line["percentage"], 17);
    EXPECT_EQ(line["text"], "C – · X 17%");
    EXPECT_EQ(line["tooltip"],
              "Claude Code: No pude consultar el uso de Claude (HTTP 503).\n"
              "Codex · Sesión de 5 h: 17 % restante · se reinicia en ahora\n"
              "Codex · Semanal: 70 % restante · se reinicia en ahora");
}

TEST_F(MachineOutput, StatusIsTheTraySummaryInTheChosenStyle) {
    answerBoth();
    testing::writeLoopbackSettings(home, server, {{"menuBarStyle", "iconAndWorst"}});
    const ProgramResult result = run({"--status"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "17%\n");
}

TEST_F(MachineOutput, AnOutputThatCannotBeWrittenEndsWithStatusOne) {
    answerBoth();
    // The shell's way of running with standard output on a full device.
    const std::string command = std::string("exec '") + TARVENIX_BINARY + "' --check >/dev/full";
    testing::Environment environment = testing::isolatedEnvironment(home);
    const ProgramResult check = runProgram({"/bin/sh", "-c", command}, environment);
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_EQ(check.signal, 0);
}

// A tray program already running answers for the command line: no request reaches the vendors.
TEST_F(MachineOutput, ARunningTrayAnswersAndNothingIsFetched) {
    SKIP_WITHOUT_QT_MODULE();
    answerBoth();
    testing::Environment environment = testing::isolatedEnvironment(home);
    environment["QT_QPA_PLATFORM"] = "offscreen";
    testing::BackgroundProgram tray({TARVENIX_BINARY}, environment);
    ASSERT_TRUE(tray.started());

    // Until its first refresh is in, the tray answers with empty records.
    const auto socket = Entry::programSocket(home.path());
    bool ready = false;
    for (int attempt = 0; attempt < 200 && !ready; ++attempt) {
        auto answer = Entry::askRunningProgram(socket, MachineExchange::request(MachineKind::json),
                                               std::chrono::milliseconds(2000));
        if (auto decoded = answer ? MachineExchange::decode(*answer) : std::nullopt) {
            const json document = json::parse(decoded->out);
            ready = !document["services"][0]["rows"].empty() &&
                    !document["services"][1]["rows"].empty();
        }
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(ready) << "the tray program never answered with its records";
    const std::size_t before = usageRequests();
    EXPECT_EQ(before, 2u);

    const ProgramResult json_ = run({"--json"});
    EXPECT_EQ(json_.exitStatus, 0) << json_.err;
    const json document = json::parse(json_.out);
    EXPECT_EQ(document["source"], "tray");
    EXPECT_EQ(document["services"][0]["rows"].size(), 3u);
    EXPECT_EQ(document["services"][1]["planBadge"], "Plus");

    const ProgramResult waybar = run({"--waybar"});
    EXPECT_EQ(json::parse(waybar.out)["text"], "C 18% · X 17%");
    const ProgramResult status = run({"--status"});
    EXPECT_EQ(status.out, "C 18% · X 17%\n");
    EXPECT_EQ(usageRequests(), before);
}

// A copy of the program without its libraries beside it, or with files that are none: the mode
// that needs one says so, and a verbose run names each file tried and the loader's reason.
TEST(PrivateLibraries, AVerboseRunSaysWhichFileFailedToLoadAndWhy) {
    struct Case {
        const char* library;
        std::vector<std::string> mode;
        const char* failure;
    };
    TempHome home;
    const std::filesystem::path program = home.path() / "bin" / "tarvenix";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(TARVENIX_BINARY, program);
    const std::string picture = (home.path() / "panel.png").string();
    for (const Case& entry :
         {Case{"tarvenix-qt.so",
               {"--snapshot", picture},
               "No pude cargar la interfaz gráfica de Tarvenix.\n"},
          Case{"libtarvenix-core.so", {"--check"}, "No pude cargar el núcleo de Tarvenix.\n"}}) {
        for (const bool broken : {false, true}) {
            SCOPED_TRACE(std::string(entry.library) +
                         (broken ? ": a file that is no library" : ": no file at all"));
            if (broken) home.write("bin/" + std::string(entry.library), "not a library");
            std::vector<std::string> arguments = {program.string(), "-v"};
            arguments.insert(arguments.end(), entry.mode.begin(), entry.mode.end());
            const ProgramResult result = runProgram(arguments, testing::isolatedEnvironment(home));
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_NE(result.err.find(entry.failure), std::string::npos) << result.err;
            const std::string beside = "biblioteca: no pude cargar " +
                                       (program.parent_path() / entry.library).string() + ": ";
            const auto line = result.err.find(beside);
            ASSERT_NE(line, std::string::npos) << result.err;
            const std::string reason = result.err.substr(
                line + beside.size(), result.err.find('\n', line) - line - beside.size());
            EXPECT_NE(reason.find(broken ? entry.library : "No such file"), std::string::npos)
                << reason;
            // The installed place, under the multiarch library folder where the build has one.
            EXPECT_TRUE(std::regex_search(
                result.err,
                std::regex(R"(/bin/\.\./lib/([a-z0-9_]+-[a-z0-9_-]+/)?tarvenix/)" +
                           std::regex_replace(entry.library, std::regex(R"(\.)"), R"(\.)") + ": ")))
                << result.err;
        }
    }
}

// A typo in the settings file, in every mode that runs without the tray: said once on standard
// error, the defaults used, the file left as it is. No session is written, so with the hosts of
// the file unread nothing leaves the machine.
class SettingsTypo : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(SettingsTypo, IsSaidOnceAndTheFileIsLeftAlone) {
    if (GetParam().front() == "--snapshot") {
        SKIP_WITHOUT_QT_MODULE();
    }
    TempHome home;
    const std::string typo = "{\n  \"refreshIntervalMinutes\": 15,\n  \"showCodex\": false,\n}\n";
    home.write(".config/tarvenix/settings.json", typo);
    std::vector<std::string> arguments = {TARVENIX_BINARY};
    for (const std::string& argument : GetParam())
        arguments.push_back(argument == "PICTURE" ? (home.path() / "panel.png").string()
                                                  : argument);
    const ProgramResult result = runProgram(arguments, testing::isolatedEnvironment(home));
    EXPECT_EQ(result.signal, 0);
    const std::string warning = "Aviso: no pude leer los ajustes de " +
                                home.settingsPath().string() +
                                " (línea 4): sobra una coma antes de «}»; uso los valores por "
                                "omisión.\n";
    EXPECT_NE(result.err.find(warning), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(warning), result.err.rfind(warning)) << "once";
    EXPECT_EQ(home.read(".config/tarvenix/settings.json"), typo);
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/tarvenix/settings.json.bad"));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, SettingsTypo,
                         ::testing::Values(std::vector<std::string>{"--check"},
                                           std::vector<std::string>{"--json"},
                                           std::vector<std::string>{"--waybar"},
                                           std::vector<std::string>{"--status"},
                                           std::vector<std::string>{"--snapshot", "PICTURE"}),
                         [](const auto& info) {
                             std::string name = info.param.front().substr(2);
                             return name;
                         });

TEST_F(MachineOutput, AVerboseRunTellsWhatItDidAndNoSecret) {
    answerBoth();
    const ProgramResult result = run({"--json", "-v"});
    EXPECT_EQ(result.exitStatus, 0);
    for (const char* expected :
         {"tarvenix debug: ajustes: ", "tarvenix debug: anillo de claves: ",
          "no responde ningún programa de la bandeja", "Claude Code: 3 filas, plan Max, en ",
          "Codex: 2 filas, plan Plus, en "})
        EXPECT_NE(result.err.find(expected), std::string::npos) << expected;
    for (const char* secret :
         {"PLACEHOLDER", "00000000-0000-4000-8000", "user@example.com", "eyJ", "sk-ant"}) {
        EXPECT_EQ(result.err.find(secret), std::string::npos) << secret;
        EXPECT_EQ(result.out.find(secret), std::string::npos) << secret;
    }
    // The environment variable asks for the same lines.
    answerBoth();
    const ProgramResult fromEnvironment = run({"--status"}, {{"TARVENIX_DEBUG", "1"}});
    EXPECT_NE(fromEnvironment.err.find("Codex: 2 filas"), std::string::npos);
    answerBoth();
    EXPECT_EQ(run({"--status"}).err, "") << "quiet without either";
}

}  // namespace
}  // namespace tarvenix
