#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codex/codex_provider.h"
#include "codex/codex_stores.h"
#include "credentials/pending_sessions.h"
#include "credentials/platform.h"
#include "fakes/fixed_clock.h"
#include "fakes/memory_keyring.h"
#include "platform/http_client.h"
#include "platform/settings.h"
#include "settings/endpoints.h"
#include "settings/settings_keys.h"
#include "support/full_filesystem.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix::CodexProvider {
namespace {

namespace fs = std::filesystem;
using testing::MemoryKeyring;
using testing::ReceivedRequest;
using testing::ScriptedResponse;

constexpr const char* kUsagePath = "/backend-api/wham/usage";
constexpr const char* kTokenPath = "/oauth/token";

std::string session(const std::string& access, const std::string& refresh,
                    const std::string& account) {
    return R"({"auth_mode":"chatgpt","tokens":{"access_token":")" + access +
           R"(","refresh_token":")" + refresh + R"(","account_id":")" + account + R"("}})";
}

struct CodexEnv {
    testing::TlsTestServer server;
    testing::TempHome home;
    Settings settings{home.settingsPath()};
    CurlHttpClient http{{testing::TlsTestServer::caBundle(), "Tarvenix/test"}};
    testing::FixedClock clock;
    MemoryKeyring keyring;
    Platform platform{.http = http,
                      .keyring = keyring,
                      .home = home.path(),
                      .settings = settings,
                      .clock = clock};

    CodexEnv() {
        settings.write(SettingsKeys::kCodexTokenHost, server.host());
        settings.write(SettingsKeys::kCodexUsageHost, server.host());
    }
    fs::path authPath() const { return home.path() / ".codex" / "auth.json"; }
    void writeAuth(const std::string& text) { home.write(".codex/auth.json", text); }
    std::string auth() const { return home.read(".codex/auth.json"); }
    std::string accessToken() const {
        auto document = Json::parseObject(auth());
        return document ? (*document)["tokens"].value("access_token", "") : "";
    }
    // 401 for every token but `good`, whose answer is the sample usage.
    void usageAccepts(const std::string& good) {
        server.handle("GET", kUsagePath, [good](const ReceivedRequest& request) {
            if (request.header("Authorization") != "Bearer " + good) {
                return ScriptedResponse::json(401, "{}");
            }
            return ScriptedResponse::json(200, testing::fixture("codex-usage.json"));
        });
    }
    static ScriptedResponse grant(const std::string& access, const std::string& refresh) {
        return ScriptedResponse::json(
            200, R"({"access_token":")" + access + R"(","refresh_token":")" + refresh + R"("})");
    }
};

void expectRowsWith(const CodexEnv& env, const ServiceUsage& usage, const std::string& bearer) {
    EXPECT_FALSE(usage.error) << usage.error.value_or("");
    EXPECT_EQ(usage.rows.size(), 2u);
    auto requests = env.server.requestsTo(kUsagePath);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().header("Authorization"), "Bearer " + bearer);
}

struct WriteBackCase {
    std::string name;
    std::function<void(CodexEnv&)> arrange;
    std::function<void(CodexEnv&, const ServiceUsage&)> check;
};
std::ostream& operator<<(std::ostream& out, const WriteBackCase& c) { return out << c.name; }

class CodexWriteBack : public ::testing::TestWithParam<WriteBackCase> {
  protected:
    CodexEnv env;
};

TEST_P(CodexWriteBack, LeavesTheFileAsItShould) {
    GetParam().arrange(env);
    const ServiceUsage usage = fetch(env.platform);
    GetParam().check(env, usage);
}

const std::string kOther = session("b-access", "b-refresh", "account-b");

const WriteBackCase kCases[] = {
    {"login_during_renewal_is_kept_whole",
     [](CodexEnv& env) {
         env.writeAuth(session("a-access", "a-refresh", "account-a"));
         env.usageAccepts("b-access");
         // The tool logs in to another account while the answer is on its way.
         env.server.handle("POST", kTokenPath, [&env](const ReceivedRequest&) {
             env.writeAuth(kOther);
             return CodexEnv::grant("a-new", "a-next");
         });
     },
     [](CodexEnv& env, const ServiceUsage& usage) {
         EXPECT_EQ(env.auth(), kOther);
         expectRowsWith(env, usage, "b-access");
         EXPECT_EQ(env.server.requestsTo(kUsagePath).back().header("chatgpt-account-id"),
                   "account-b");
     }},
    {"a_sibling_renewed_first_no_token_request",
     [](CodexEnv& env) {
         env.writeAuth(session("a-access", "a-refresh", "account-a"));
         env.server.handle("GET", kUsagePath, [&env](const ReceivedRequest& request) {
             if (request.header("Authorization") == "Bearer a-access") {
                 env.writeAuth(session("s-access", "s-refresh", "account-a"));
                 return ScriptedResponse::json(401, "{}");
             }
             return ScriptedResponse::json(200, testing::fixture("codex-usage.json"));
         });
     },
     [](CodexEnv& env, const ServiceUsage& usage) {
         expectRowsWith(env, usage, "s-access");
         EXPECT_TRUE(env.server.requestsTo(kTokenPath).empty());
         EXPECT_EQ(env.auth(), session("s-access", "s-refresh", "account-a"));
     }},
    {"a_refused_refresh_finds_the_siblings_session",
     [](CodexEnv& env) {
         env.writeAuth(session("a-access", "a-refresh", "account-a"));
         env.usageAccepts("s-access");
         env.server.handle("POST", kTokenPath, [&env](const ReceivedRequest&) {
             env.writeAuth(session("s-access", "s-refresh", "account-a"));
             return ScriptedResponse::json(401, testing::fixture("codex-token-error-reused.json"));
         });
     },
     [](CodexEnv& env, const ServiceUsage& usage) {
         expectRowsWith(env, usage, "s-access");
         EXPECT_EQ(env.server.requestsTo(kTokenPath).size(), 1u);
         EXPECT_EQ(env.auth(), session("s-access", "s-refresh", "account-a"));
     }},
    {"a_file_the_reader_refuses_is_never_rewritten",
     [](CodexEnv& env) {
         env.writeAuth(session("a-access", "a-refresh", "account-a"));
         env.usageAccepts("a-new");
         // Between the read and the write the file stops being JSON we can parse.
         env.server.handle("POST", kTokenPath, [&env](const ReceivedRequest&) {
             env.writeAuth(R"({"tokens":{"refresh_token":"a-refresh"},"extra":1,})");
             return CodexEnv::grant("a-new", "a-next");
         });
     },
     [](CodexEnv& env, const ServiceUsage& usage) {
         expectRowsWith(env, usage, "a-new");
         EXPECT_EQ(env.auth(), R"({"tokens":{"refresh_token":"a-refresh"},"extra":1,})");
     }},
};
INSTANTIATE_TEST_SUITE_P(Situations, CodexWriteBack, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// A full disk is found before the refresh token is spent: nothing is traded, the user is told
// why, and once there is room again the next fetch renews as usual.
TEST(CodexWriteBackFailure, AFullDiskIsFoundBeforeTheTokenIsSpent) {
    CodexEnv env;
    const std::string original = session("a-access", "a-refresh", "account-a");
    auto full = std::make_unique<testing::FullFilesystem>(
        env.home.path() / ".codex", testing::FullFilesystem::Exhaust::space, "auth.json", original);
    if (!full->mounted()) GTEST_SKIP() << "no small file system could be mounted here";
    env.usageAccepts("a-new");
    env.server.script("POST", kTokenPath, {CodexEnv::grant("a-new", "a-next")});

    const ServiceUsage first = fetch(env.platform);

    EXPECT_EQ(first.error, "No renuevo la sesión de Codex: no puedo guardarla en " +
                               env.authPath().string() + " (no queda espacio en el disco).");
    EXPECT_TRUE(env.server.requestsTo(kTokenPath).empty());
    EXPECT_EQ(env.auth(), original);

    full->release();
    const ServiceUsage second = fetch(env.platform);

    expectRowsWith(env, second, "a-new");
    EXPECT_EQ(env.server.requestsTo(kTokenPath).size(), 1u);
    EXPECT_EQ(env.accessToken(), "a-new");
}

// The rotated session cannot be written although the store looked able to take it (the keyring
// refused the write): the fetch shows its rows and says where it failed; the tray program's next
// fetch uses the kept session without a new exchange and writes it.
TEST(CodexWriteBackFailure, TheUserIsToldAndTheNextFetchWritesItAgain) {
    CodexEnv env;
    PendingSessions pending;
    env.platform.pending = &pending;
    env.home.write(".codex/config.toml", "cli_auth_credentials_store = \"keyring\"\n");
    const testing::MemoryKeyring::Item item{
        .service = "Codex Auth",
        .account = std::nullopt,
        .data = session("a-access", "a-refresh", "account-a"),
        .others = {{"username", CodexStores::keyringKey(env.home.path() / ".codex")}}};
    env.keyring.insert(item);
    env.keyring.setRefuseWrites(true);
    env.usageAccepts("a-new");
    env.server.script("POST", kTokenPath, {CodexEnv::grant("a-new", "a-next")});

    const ServiceUsage first = fetch(env.platform);

    expectRowsWith(env, first, "a-new");
    EXPECT_EQ(first.warnings, std::vector<std::string>{
                                  "no pude guardar la sesión renovada en el llavero (Codex Auth): "
                                  "el llavero no aceptó la escritura"});
    EXPECT_EQ(env.keyring.items().front().data, item.data);

    env.keyring.setRefuseWrites(false);
    const ServiceUsage second = fetch(env.platform);

    expectRowsWith(env, second, "a-new");
    EXPECT_TRUE(second.warnings.empty());
    EXPECT_EQ(env.server.requestsTo(kTokenPath).size(), 1u);
    EXPECT_NE(env.keyring.items().front().data.find("a-next"), std::string::npos);
    EXPECT_FALSE(pending.get("codex"));
    EXPECT_FALSE(fs::exists(env.authPath()));
}

}  // namespace
}  // namespace tarvenix::CodexProvider
