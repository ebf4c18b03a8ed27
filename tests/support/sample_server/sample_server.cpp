// Serves the sample usage answers on 127.0.0.1 with the test authority's certificate, for running
// the real program by hand against data that looks real (the tray screenshot). Reset times are
// moved to the future at each request so the countdowns read as they would live.
//
//   tarvenix_sample_server --home DIR [--delay-ms N] [--limits N]
//
// writes a Claude Code and a Codex session into DIR, prints "host <host:port>" and "ca <path>",
// and serves until its standard input closes. With --delay-ms every usage answer waits N ms;
// with --limits Claude's answer is a list of N limits (a session and N - 1 weekly ones).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "model/format_util.h"
#include "platform/files.h"
#include "platform/json.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace {

using tarvenix::Json::Json;
namespace fs = std::filesystem;

double now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string claudeUsage() {
    auto usage =
        tarvenix::Json::parseObject(tarvenix::testing::fixture("claude-usage-windows.json"));
    if (!usage) return "{}";
    const std::pair<const char*, double> resets[] = {{"five_hour", 2 * 3600 + 14 * 60},
                                                     {"seven_day", 3 * 86400 + 5 * 3600},
                                                     {"seven_day_sonnet", 4 * 86400 + 2 * 3600}};
    for (const auto& [window, after] : resets) {
        if ((*usage)[window].is_object())
            (*usage)[window]["resets_at"] = tarvenix::FormatUtil::iso8601Fractional(now() + after);
    }
    return tarvenix::Json::dumpCompact(*usage);
}

// A session and weekly limits scoped to models "Modelo 1" onwards, each a little further used.
std::string claudeLimits(int count) {
    Json limits = Json::array();
    for (int i = 0; i < count; ++i) {
        Json limit = {{"kind", i == 0 ? "session" : "weekly_scoped"},
                      {"percent", (7 * i + 12) % 97},
                      {"resets_at", tarvenix::FormatUtil::iso8601Fractional(
                                        now() + (i == 0 ? 2 * 3600 + 14 * 60 : 86400 + i * 3600))}};
        if (i > 0) limit["scope"] = {{"model", {{"display_name", "Modelo " + std::to_string(i)}}}};
        limits.push_back(std::move(limit));
    }
    return tarvenix::Json::dumpCompact(Json{{"limits", std::move(limits)}});
}

std::string codexUsage() {
    auto usage = tarvenix::Json::parseObject(tarvenix::testing::fixture("codex-usage.json"));
    if (!usage) return "{}";
    for (const char* window : {"primary_window", "secondary_window"}) {
        Json& w = (*usage)["rate_limit"][window];
        if (w.is_object() && w["reset_after_seconds"].is_number())
            w["reset_at"] =
                static_cast<long long>(now()) + w["reset_after_seconds"].get<long long>();
    }
    return tarvenix::Json::dumpCompact(*usage);
}

bool writeSessions(const fs::path& home) {
    auto claude =
        tarvenix::Json::parseOrderedObject(tarvenix::testing::fixture("claude-credentials.json"));
    if (!claude) return false;
    (*claude)["claudeAiOauth"]["expiresAt"] = static_cast<long long>((now() + 86400) * 1000);
    fs::create_directories(home / ".claude");
    fs::create_directories(home / ".codex");
    return tarvenix::Files::replaceAtomicallyOwnerOnly(home / ".claude" / ".credentials.json",
                                                       tarvenix::Json::dumpCompact(*claude)) &&
           tarvenix::Files::replaceAtomicallyOwnerOnly(
               home / ".codex" / "auth.json", tarvenix::testing::fixture("codex-auth.json"));
}

}  // namespace

int main(int argc, char** argv) {
    int delayMs = 0;
    int limits = 0;
    bool understood = argc >= 3 && argc % 2 == 1 && std::string(argv[1]) == "--home";
    for (int i = 3; understood && i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--delay-ms")
            delayMs = value;
        else if (option == "--limits" && value > 0)
            limits = value;
        else
            understood = false;
    }
    if (!understood) {
        std::fputs("usage: tarvenix_sample_server --home DIR [--delay-ms N] [--limits N]\n",
                   stderr);
        return 2;
    }
    const std::chrono::milliseconds delay(delayMs);
    if (!writeSessions(argv[2])) {
        std::fputs("tarvenix_sample_server: could not write the sessions\n", stderr);
        return 1;
    }
    using tarvenix::testing::ScriptedResponse;
    tarvenix::testing::TlsTestServer server;
    server.handle("GET", "/api/oauth/usage", [delay, limits](const auto&) {
        ScriptedResponse response =
            ScriptedResponse::json(200, limits > 0 ? claudeLimits(limits) : claudeUsage());
        response.delay = delay;
        return response;
    });
    server.handle("GET", "/backend-api/wham/usage", [delay](const auto&) {
        ScriptedResponse response = ScriptedResponse::json(200, codexUsage());
        response.delay = delay;
        return response;
    });
    server.script(
        "POST", "/v1/oauth/token",
        {ScriptedResponse::json(200, tarvenix::testing::fixture("claude-token-ok.json"))});
    server.script("POST", "/oauth/token",
                  {ScriptedResponse::json(200, tarvenix::testing::fixture("codex-token-ok.json"))});
    std::cout << "host " << server.host() << "\nca "
              << tarvenix::testing::TlsTestServer::caBundle().string() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}
