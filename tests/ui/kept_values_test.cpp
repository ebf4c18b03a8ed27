#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "claude/claude_provider.h"
#include "credentials/platform.h"
#include "fakes/fixed_clock.h"
#include "fakes/memory_keyring.h"
#include "platform/http_client.h"
#include "platform/settings.h"
#include "report/machine_report.h"
#include "settings/settings_keys.h"
#include "store/usage_store.h"
#include "support/manual_executor.h"
#include "support/program_home.h"
#include "support/service_accounts.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"
#include "ui/panel/service_section.h"
#include "ui_test_support.h"

namespace tarvenix {
namespace {

using nlohmann::json;
using testing::ScriptedResponse;
using testing::TlsTestServer;

constexpr const char* kUsagePath = "/api/oauth/usage";

// libcurl as the program uses it, with every exchange cut to two seconds so that a server that
// never answers costs the test that long rather than the minute a usage request may take.
class ShortWaitClient final : public HttpClient {
  public:
    CurlHttpClient curl{CurlHttpClient::Options{TlsTestServer::caBundle(), "Tarvenix/test"}};

  private:
    HttpOutcome transfer(const HttpRequest& request) override {
        HttpRequest shortened = request;
        shortened.timeout = std::min(request.timeout, std::chrono::milliseconds(2000));
        HttpOutcome outcome;
        outcome.response = curl.send(shortened, &outcome.failure);
        return outcome;
    }
};

// A loopback port nobody listens on: connecting to it is refused.
std::string closedLoopbackHost() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

struct FaultCase {
    const char* name;
    // Makes the usage requests fail from now on; returns the usage host to use meanwhile.
    std::function<std::string(TlsTestServer& good, TlsTestServer& untrusted, TlsTestServer& silent)>
        fault;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class KeptValuesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ensureQtApplication();
        testing::writeLoopbackSettings(home, good, {{"showCodex", false}});
        testing::writeFreshSessions(home);
        good.script("GET", kUsagePath,
                    {ScriptedResponse::json(200, testing::fixture("claude-usage-limits.json"))});
    }

    void refreshAt(UsageStore& store, double secondsLater) {
        clock.advance(secondsLater);
        store.refresh();
        ASSERT_TRUE(executor.runUntilIdle());
    }

    TlsTestServer good;
    TlsTestServer untrusted{TlsTestServer::Options{.untrustedCertificate = true}};
    TlsTestServer silent;
    testing::TempHome home;
    Settings settings{home.settingsPath()};
    ShortWaitClient http;
    testing::MemoryKeyring keyring;
    testing::FixedClock clock{
        static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count())};
    Platform platform{.http = http,
                      .keyring = keyring,
                      .home = home.path(),
                      .settings = settings,
                      .clock = clock};
    testing::ManualExecutor executor{clock};

    std::unique_ptr<UsageStore> makeStore() {
        return std::make_unique<UsageStore>(UsageStore::Dependencies{
            .accounts = testing::firstAccounts,
            .fetch = testing::byService([this] { return ClaudeProvider::fetch(platform); },
                                        [] { return ServiceUsage{}; }),
            .checkUpdateIfDue = [] { return std::optional<UpdateInfo>{}; },
            .settings = settings,
            .clock = clock,
            .executor = executor,
        });
    }
};

class KeptThroughFaults : public KeptValuesTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(KeptThroughFaults, EveryOutputKeepsTheLastGoodNumbersAndNamesTheFault) {
    auto made = makeStore();
    UsageStore& store = *made;
    ASSERT_TRUE(executor.runUntilIdle());
    ASSERT_FALSE(store.claude().error) << *store.claude().error;
    const ServiceUsage good_ = store.claude();
    ASSERT_EQ(good_.rows.size(), 3u);
    const std::string label = store.menuBarText();

    settings.write(SettingsKeys::kClaudeUsageHost, GetParam().fault(good, untrusted, silent));
    refreshAt(store, 60);

    // The record: the last good numbers, their time and badge, and the error beside them.
    const ServiceUsage& kept = store.claude();
    ASSERT_TRUE(kept.error);
    EXPECT_TRUE(kept.error->starts_with("No pude consultar el uso de Claude")) << *kept.error;
    EXPECT_TRUE(kept.stale);
    EXPECT_EQ(kept.rows.size(), good_.rows.size());
    EXPECT_EQ(kept.updatedAt, good_.updatedAt);
    EXPECT_EQ(kept.planBadge, "Max");
    // The label keeps them while they are young.
    EXPECT_EQ(store.menuBarText(), label);

    // The card: the error above the kept rows, their age below.
    ui::ServiceSection card(QStringLiteral("Claude Code"), QStringLiteral("C"), kept, store.now(),
                            PercentMode::remaining);
    EXPECT_EQ(card.cardState(), ui::ServiceSection::CardState::kept);
    EXPECT_EQ(card.findChild<QLabel*>("error")->text(), QString::fromStdString(*kept.error));
    EXPECT_EQ(card.findChild<QLabel*>("updated")->text(), QStringLiteral("Actualizado hace 1 min"));

    // --json and --waybar, as the tray answers them.
    const auto records = Entry::UsageRecords::ofFirstAccounts(kept, store.codex(), true);
    const json document = json::parse(Entry::jsonReport(records, store.now()));
    EXPECT_EQ(document["services"][0]["stale"], true);
    EXPECT_EQ(document["services"][0]["rows"].size(), 3u);
    EXPECT_FALSE(document["services"][0]["updatedAt"].is_null());
    const json line = json::parse(Entry::waybarLine(records, settings, store.now()));
    EXPECT_EQ(line["text"], label);
    ASSERT_TRUE(line["class"].is_array());
    EXPECT_EQ(line["class"][1], "stale");

    // Past two refresh intervals the label no longer passes them off as current.
    refreshAt(store, 10 * 60);
    EXPECT_TRUE(store.claude().stale);
    EXPECT_EQ(store.menuBarText(), "C \u2013");

    // The next good answer replaces them.
    settings.write(SettingsKeys::kClaudeUsageHost, good.host());
    refreshAt(store, 60);
    EXPECT_FALSE(store.claude().error);
    EXPECT_FALSE(store.claude().stale);
    EXPECT_EQ(store.claude().updatedAt, clock.now());
    EXPECT_EQ(store.menuBarText(), label);
}

// Signed out: the numbers of a session that is gone are nobody's to keep.
TEST_F(KeptValuesTest, ALogoutClearsTheRows) {
    auto store = makeStore();
    ASSERT_TRUE(executor.runUntilIdle());
    ASSERT_EQ(store->claude().rows.size(), 3u);
    std::filesystem::remove(home.path() / ".claude" / ".credentials.json");
    refreshAt(*store, 60);
    EXPECT_TRUE(store->claude().error);
    EXPECT_EQ(store->claude().errorKind, ErrorKind::signedOut);
    EXPECT_FALSE(store->claude().stale);
    EXPECT_TRUE(store->claude().rows.empty());
    EXPECT_FALSE(store->claude().updatedAt);
    EXPECT_EQ(store->menuBarText(), "C \u2013");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KeptThroughFaults,
    ::testing::Values(
        // Failing at the refresh and at the one after, then good again.
        FaultCase{"server_error",
                  [](TlsTestServer& good, TlsTestServer&, TlsTestServer&) {
                      good.script(
                          "GET", kUsagePath,
                          {ScriptedResponse::json(500, "{}"), ScriptedResponse::json(500, "{}"),
                           ScriptedResponse::json(200,
                                                  testing::fixture("claude-usage-limits.json"))});
                      return good.host();
                  }},
        FaultCase{"connection_refused", [](TlsTestServer&, TlsTestServer&,
                                           TlsTestServer&) { return closedLoopbackHost(); }},
        FaultCase{"untrusted_certificate", [](TlsTestServer&, TlsTestServer& untrusted,
                                              TlsTestServer&) { return untrusted.host(); }},
        FaultCase{"silence",
                  [](TlsTestServer&, TlsTestServer&, TlsTestServer& silent) {
                      ScriptedResponse never;
                      never.kind = ScriptedResponse::Kind::neverAnswer;
                      silent.script("GET", kUsagePath, {never});
                      return silent.host();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix
