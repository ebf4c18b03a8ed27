#include "credentials/accounts.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "claude/claude_provider.h"
#include "codex/codex_provider.h"
#include "codex/codex_stores.h"
#include "credentials/pending_sessions.h"
#include "fakes/fixed_clock.h"
#include "fakes/memory_keyring.h"
#include "platform/http_client.h"
#include "platform/json.h"
#include "platform/secret_service_keyring.h"
#include "platform/settings.h"
#include "settings/settings_keys.h"
#include "support/full_filesystem.h"
#include "support/secret_tool.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ReceivedRequest;
using testing::ScriptedResponse;

constexpr const char* kOwnService = "Tarvenix.claude-oauth";

// Both vendors' token and usage endpoints for any number of sessions: each refresh token is good
// once and gives the next pair of its account ("claude-a" → "claude-a-2"); usage answers accept
// only access tokens that were issued, and remember who asked.
class Vendors {
  public:
    explicit Vendors(testing::TlsTestServer& server) {
        server.handle("POST", "/v1/oauth/token", [this](const ReceivedRequest& request) {
            // A form body: refresh_token=<token>&…
            const std::string& body = request.body;
            const auto at = body.find("refresh_token=");
            if (at == std::string::npos) return ScriptedResponse::json(400, "{}");
            const auto end = body.find('&', at);
            std::string token =
                body.substr(at + 14, end == std::string::npos ? end : end - at - 14);
            std::string plain;
            for (std::size_t i = 0; i < token.size(); ++i) {
                if (token.compare(i, 3, "%2D") == 0) {
                    plain += '-';
                    i += 2;
                } else {
                    plain += token[i];
                }
            }
            return trade(plain);
        });
        server.handle("POST", "/oauth/token", [this](const ReceivedRequest& request) {
            const auto body = Json::parseObject(request.body);
            return trade(body ? body->value("refresh_token", "") : "");
        });
        server.handle("GET", "/api/oauth/usage", [this](const ReceivedRequest& request) {
            return answer(request, "claude-usage-limits.json");
        });
        server.handle("GET", "/backend-api/wham/usage", [this](const ReceivedRequest& request) {
            return answer(request, "codex-usage.json");
        });
    }

    // The access tokens the usage endpoints accepted, in any order.
    std::multiset<std::string> served() const {
        std::lock_guard lock(mutex_);
        return served_;
    }
    int refused() const {
        std::lock_guard lock(mutex_);
        return refused_;
    }

  private:
    ScriptedResponse trade(const std::string& refresh) {
        std::lock_guard lock(mutex_);
        if (refresh.empty() || !live_.insert(refresh).second || refresh.ends_with("-2")) {
            ++refused_;
            return ScriptedResponse::json(400, R"({"error":"invalid_grant"})");
        }
        const std::string access = refresh + "-access-2";
        issued_.insert(access);
        return ScriptedResponse::json(200, json({{"access_token", access},
                                                 {"refresh_token", refresh + "-2"},
                                                 {"expires_in", 28800}})
                                               .dump());
    }
    ScriptedResponse answer(const ReceivedRequest& request, const char* fixture) {
        std::lock_guard lock(mutex_);
        const std::string bearer = request.header("Authorization").value_or("");
        const std::string token = bearer.starts_with("Bearer ") ? bearer.substr(7) : "";
        if (!issued_.contains(token)) return ScriptedResponse::json(401, "{}");
        served_.insert(token);
        return ScriptedResponse::json(200, testing::fixture(fixture));
    }

    mutable std::mutex mutex_;
    std::set<std::string> live_;  // refresh tokens traded so far
    std::set<std::string> issued_;
    std::multiset<std::string> served_;
    int refused_ = 0;
};

std::string claudeSession(const std::string& refresh) {
    auto document = json::parse(testing::fixture("claude-credentials-full.json"));
    document["claudeAiOauth"]["accessToken"] = refresh + "-seed";
    document["claudeAiOauth"]["refreshToken"] = refresh;
    document["claudeAiOauth"]["expiresAt"] = 1000;
    return document.dump();
}

std::string codexSession(const std::string& refresh) {
    auto document = json::parse(testing::fixture("codex-auth.json"));
    document["tokens"]["access_token"] = refresh + "-seed";
    document["tokens"]["refresh_token"] = refresh;
    return Json::dumpCompact(*Json::parseObject(document.dump()));
}

std::string refreshIn(const std::optional<std::string>& document, const char* path) {
    if (!document) return "(none)";
    const auto parsed = json::parse(*document, nullptr, false);
    const json::json_pointer pointer(path);
    return parsed.contains(pointer) ? parsed[pointer].get<std::string>() : "(no token)";
}

std::optional<std::string> fileAt(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

SecretServiceKeyring::Options withoutPrompts() {
    SecretServiceKeyring::Options options = SecretServiceKeyring::optionsFromEnvironment();
    options.mayPrompt = false;
    return options;
}

// Two accounts of each service in one home, on the private Secret Service and the loopback TLS
// server, fetched as the program fetches them: every account at once, from its own folder.
class TwoAccountsEach : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { CurlHttpClient::globalInit(); }

    void SetUp() override {
        if (std::string why = testing::whyNoTestSecretService(); !why.empty()) GTEST_SKIP() << why;
        for (std::string_view key : {SettingsKeys::kClaudeTokenHost, SettingsKeys::kClaudeUsageHost,
                                     SettingsKeys::kCodexTokenHost, SettingsKeys::kCodexUsageHost})
            ASSERT_TRUE(settings.write(key, server.host()));
        ASSERT_TRUE(settings.write(
            SettingsKeys::kAccounts,
            json::array({{{"service", "claude"}, {"folder", "~/.claude-work"}, {"name", "Trabajo"}},
                         {{"service", "codex"}, {"folder", "~/.codex-personal"}}})));
        platform.pending = &pending;
        platform.stateDir = home.path() / "state";
    }
    void TearDown() override {
        for (const testing::Attributes& item : cleared) testing::secretToolClear(item);
    }

    // Each account's record, fetched at the same time.
    std::map<std::string, ServiceUsage> fetchAll() {
        const Accounts::Found found = Accounts::find(platform);
        std::vector<ServiceUsage> records(found.accounts.size());
        {
            std::vector<std::jthread> fetches;
            for (std::size_t i = 0; i < found.accounts.size(); ++i) {
                fetches.emplace_back([&, i] {
                    const Platform one = Accounts::forAccount(platform, found.accounts[i]);
                    records[i] = found.accounts[i].service == ServiceId::claude
                                     ? ClaudeProvider::fetch(one)
                                     : CodexProvider::fetch(one);
                });
            }
        }
        std::map<std::string, ServiceUsage> byTitle;
        for (std::size_t i = 0; i < found.accounts.size(); ++i)
            byTitle[accountTitle(found.accounts[i])] = records[i];
        return byTitle;
    }

    testing::TempHome home;
    testing::TlsTestServer server;
    Vendors vendors{server};
    Settings settings{home.settingsPath()};
    CurlHttpClient http{{testing::TlsTestServer::caBundle(), "Tarvenix/test"}};
    testing::FixedClock clock{1'800'000'000.25};
    SecretServiceKeyring keyring{withoutPrompts()};
    PendingSessions pending;
    Platform platform{.http = http,
                      .keyring = keyring,
                      .home = home.path(),
                      .settings = settings,
                      .clock = clock};
    std::vector<testing::Attributes> cleared = {
        {{"service", kOwnService}},
        {{"service", std::string(kOwnService) + ":" + (home.path() / ".claude-work").string()}},
        {{"service", "Codex Auth"}},
        {{"service", "Claude Code-credentials"}}};
};

TEST_F(TwoAccountsEach, EachRenewsIntoItsOwnStoresAndNothingElse) {
    home.write(".claude/.credentials.json", claudeSession("claude-a"));
    home.write(".claude-work/.credentials.json", claudeSession("claude-b"));
    home.write(".codex/auth.json", codexSession("codex-a"));
    // The second Codex account keeps its session in the keyring, under its folder's key.
    home.write(".codex-personal/config.toml", "cli_auth_credentials_store = \"keyring\"\n");
    const std::string personalKey = testing::codexKeyFromShell(home.path() / ".codex-personal");
    const testing::Attributes personalItem = {{"service", "Codex Auth"},
                                              {"username", personalKey},
                                              {"target", "default"},
                                              {"application", "rust-keyring"}};
    ASSERT_TRUE(testing::secretToolStore(personalItem, codexSession("codex-b"), "Codex Auth"));
    const std::string settingsBefore = home.read(".config/tarvenix/settings.json");

    const std::map<std::string, ServiceUsage> records = fetchAll();

    ASSERT_EQ(records.size(), 4u);
    for (const auto& [title, usage] : records) {
        SCOPED_TRACE(title);
        EXPECT_EQ(usage.error, std::nullopt);
        EXPECT_FALSE(usage.rows.empty());
        EXPECT_TRUE(usage.warnings.empty());
    }
    ASSERT_TRUE(records.contains("Claude Code · Trabajo"));
    ASSERT_TRUE(records.contains("Codex · .codex-personal"));
    // Each account asked with its own renewed token, once; no refresh token went twice.
    EXPECT_EQ(vendors.served(),
              (std::multiset<std::string>{"claude-a-access-2", "claude-b-access-2",
                                          "codex-a-access-2", "codex-b-access-2"}));
    EXPECT_EQ(vendors.refused(), 0);

    // Every store: each account's session in its own, nothing in any other.
    EXPECT_EQ(
        refreshIn(fileAt(home.path() / ".claude/.credentials.json"), "/claudeAiOauth/refreshToken"),
        "claude-a-2");
    EXPECT_EQ(refreshIn(fileAt(home.path() / ".claude-work/.credentials.json"),
                        "/claudeAiOauth/refreshToken"),
              "claude-b-2");
    EXPECT_EQ(refreshIn(testing::secretToolLookup({{"service", kOwnService}, {"account", "oauth"}}),
                        "/claudeAiOauth/refreshToken"),
              "claude-a-2");
    EXPECT_EQ(refreshIn(testing::secretToolLookup(
                            {{"service", std::string(kOwnService) + ":" +
                                             fs::canonical(home.path() / ".claude-work").string()},
                             {"account", "oauth"}}),
                        "/claudeAiOauth/refreshToken"),
              "claude-b-2");
    EXPECT_FALSE(testing::secretToolLookup({{"service", "Claude Code-credentials"}}));
    EXPECT_EQ(refreshIn(fileAt(home.path() / ".codex/auth.json"), "/tokens/refresh_token"),
              "codex-a-2");
    EXPECT_EQ(
        refreshIn(testing::secretToolLookup({{"service", "Codex Auth"}, {"username", personalKey}}),
                  "/tokens/refresh_token"),
        "codex-b-2");
    EXPECT_FALSE(testing::secretToolLookup(
        {{"service", "Codex Auth"},
         {"username", testing::codexKeyFromShell(home.path() / ".codex")}}));
    EXPECT_FALSE(fs::exists(home.path() / ".codex-personal/auth.json"));
    EXPECT_EQ(home.read(".config/tarvenix/settings.json"), settingsBefore);
    EXPECT_EQ(pending.get("claude"), std::nullopt);
    EXPECT_EQ(pending.get("codex"), std::nullopt);

    // A second round finds each renewed session where it left it and renews nothing.
    const std::map<std::string, ServiceUsage> again = fetchAll();
    for (const auto& [title, usage] : again) EXPECT_EQ(usage.error, std::nullopt) << title;
    EXPECT_EQ(vendors.served().size(), 8u);
    EXPECT_EQ(vendors.refused(), 0);
}

// The second Claude account's folder cannot take its renewed session: the session waits under
// that account's key, the first account's goes on as usual, and once there is room the next
// fetch writes it into the second account's file without another trade.
TEST(Accounts, ARenewalThatCouldNotBeWrittenWaitsForItsOwnAccount) {
    CurlHttpClient::globalInit();
    testing::TempHome home;
    testing::TlsTestServer server;
    Vendors vendors(server);
    Settings settings(home.settingsPath());
    for (std::string_view key : {SettingsKeys::kClaudeTokenHost, SettingsKeys::kClaudeUsageHost})
        ASSERT_TRUE(settings.write(key, server.host()));
    ASSERT_TRUE(settings.write(SettingsKeys::kAccounts,
                               json::array({{{"service", "claude"}, {"folder", "~/work"}}})));
    CurlHttpClient http{{testing::TlsTestServer::caBundle(), "Tarvenix/test"}};
    testing::FixedClock clock{1'800'000'000.25};
    testing::MemoryKeyring keyring;
    keyring.setRefuseWrites(true);  // the files are the only places the sessions can go
    PendingSessions pending;
    Platform platform{.http = http,
                      .keyring = keyring,
                      .home = home.path(),
                      .settings = settings,
                      .clock = clock};
    platform.pending = &pending;
    platform.stateDir = home.path() / "state";
    home.write(".claude/.credentials.json", claudeSession("claude-a"));
    auto full = std::make_unique<testing::FullFilesystem>(
        home.path() / "work", testing::FullFilesystem::Exhaust::space, ".credentials.json",
        claudeSession("claude-b"));
    if (!full->mounted()) GTEST_SKIP() << "no tmpfs to fill: a size limit would fail every write";
    const Accounts::Found found = Accounts::find(platform);
    ASSERT_EQ(found.accounts.size(), 3u);
    const Platform first = Accounts::forAccount(platform, found.accounts[0]);
    const Platform work = Accounts::forAccount(platform, found.accounts[1]);
    const std::string workKey = "claude:" + fs::canonical(home.path() / "work").string();

    EXPECT_EQ(ClaudeProvider::fetch(first).error, std::nullopt);
    const ServiceUsage failed = ClaudeProvider::fetch(work);
    EXPECT_EQ(failed.error, std::nullopt);
    EXPECT_FALSE(failed.warnings.empty());
    EXPECT_EQ(
        refreshIn(fileAt(home.path() / ".claude/.credentials.json"), "/claudeAiOauth/refreshToken"),
        "claude-a-2");
    EXPECT_EQ(pending.get("claude"), std::nullopt);
    ASSERT_TRUE(pending.get(workKey));

    full->release();
    EXPECT_EQ(ClaudeProvider::fetch(first).error, std::nullopt);
    const ServiceUsage written = ClaudeProvider::fetch(work);
    EXPECT_EQ(written.error, std::nullopt);
    EXPECT_TRUE(written.warnings.empty());
    EXPECT_EQ(
        refreshIn(fileAt(home.path() / "work/.credentials.json"), "/claudeAiOauth/refreshToken"),
        "claude-b-2");
    EXPECT_EQ(
        refreshIn(fileAt(home.path() / ".claude/.credentials.json"), "/claudeAiOauth/refreshToken"),
        "claude-a-2");
    EXPECT_FALSE(pending.get(workKey));
    EXPECT_EQ(vendors.refused(), 0);
    EXPECT_EQ(vendors.served(),
              (std::multiset<std::string>{"claude-a-access-2", "claude-a-access-2",
                                          "claude-b-access-2", "claude-b-access-2"}));
}

TEST(Accounts, AFolderWithNothingSaysSoInItsCard) {
    CurlHttpClient::globalInit();
    testing::TempHome home;
    testing::TlsTestServer server;
    Settings settings(home.settingsPath());
    ASSERT_TRUE(settings.write(
        SettingsKeys::kAccounts,
        json::array({{{"service", "claude"}, {"folder", "~/.claude-none"}},
                     {{"service", "codex"}, {"folder", (home.path() / "codex-none").string()}}})));
    CurlHttpClient http{{testing::TlsTestServer::caBundle(), "Tarvenix/test"}};
    testing::FixedClock clock;
    testing::MemoryKeyring keyring;
    // The first accounts' stores hold sessions: none of them may stand in for the others'.
    keyring.insert({"Claude Code-credentials", std::string("alice"), claudeSession("claude-a")});
    keyring.insert({kOwnService, std::string("oauth"), claudeSession("claude-a")});
    home.write(".claude/.credentials.json", claudeSession("claude-a"));
    home.write(".codex/auth.json", codexSession("codex-a"));
    const Platform platform{.http = http,
                            .keyring = keyring,
                            .home = home.path(),
                            .settings = settings,
                            .clock = clock};

    const Accounts::Found found = Accounts::find(platform);
    ASSERT_EQ(found.accounts.size(), 4u);
    const ServiceUsage claude =
        ClaudeProvider::fetch(Accounts::forAccount(platform, found.accounts[1]));
    const ServiceUsage codex =
        CodexProvider::fetch(Accounts::forAccount(platform, found.accounts[3]));

    EXPECT_EQ(claude.error, "No encontré credenciales de Claude Code en ~/.claude-none.");
    EXPECT_EQ(codex.error, "No encontré credenciales de Codex en ~/codex-none.");
    EXPECT_EQ(claude.errorKind, ErrorKind::signedOut);
    EXPECT_EQ(codex.errorKind, ErrorKind::signedOut);
    EXPECT_TRUE(server.requests().empty()) << "nothing was asked for an account with no session";
    EXPECT_FALSE(fs::exists(home.path() / ".claude-none"));
    EXPECT_EQ(keyring.items().size(), 2u);
}

TEST(Accounts, TheFirstAccountsComeFirstAndEachServiceKeepsTheSettingsOrder) {
    testing::TempHome home;
    Settings settings(home.settingsPath());
    ASSERT_TRUE(
        settings.write(SettingsKeys::kAccounts,
                       json::array({{{"service", "codex"}, {"folder", "~/x2"}},
                                    {{"service", "claude"}, {"folder", "~/c2"}, {"name", "Dos"}},
                                    {{"service", "codex"}, {"folder", "~/x3"}},
                                    {{"service", "claude"}, {"folder", "~/.claude"}},
                                    {{"service", "moon"}, {"folder", "~/m"}}})));
    CurlHttpClient http{{}};
    testing::FixedClock clock;
    testing::MemoryKeyring keyring;
    Platform platform{.http = http,
                      .keyring = keyring,
                      .home = home.path(),
                      .settings = settings,
                      .clock = clock};
    platform.folders.codex = home.path() / "x3";

    const Accounts::Found found = Accounts::find(platform);

    std::vector<std::string> titles;
    for (const Account& account : found.accounts) titles.push_back(accountTitle(account));
    EXPECT_EQ(titles, (std::vector<std::string>{"Claude Code", "Claude Code · Dos", "Codex",
                                                "Codex · x2"}));
    EXPECT_EQ(found.warnings.size(), 1u);
    EXPECT_EQ(Accounts::pendingKey(platform, ServiceId::codex), "codex");
    EXPECT_EQ(
        Accounts::pendingKey(Accounts::forAccount(platform, found.accounts[3]), ServiceId::codex),
        "codex:" + (home.path() / "x2").string());
}

}  // namespace
}  // namespace tarvenix
