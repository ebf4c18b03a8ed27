#include <cstdint>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "codex/codex_provider.h"
#include "codex/codex_stores.h"
#include "credentials/platform.h"
#include "fakes/fixed_clock.h"
#include "fakes/memory_keyring.h"
#include "model/format_util.h"
#include "platform/http_client.h"
#include "platform/settings.h"
#include "settings/endpoints.h"
#include "settings/settings_keys.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"
#include "support/without_root_override.h"

namespace tarvenix::CodexProvider {
namespace {

namespace fs = std::filesystem;
using testing::MemoryKeyring;
using testing::ScriptedResponse;

constexpr const char* kUsagePath = "/backend-api/wham/usage";
constexpr const char* kTokenPath = "/oauth/token";
constexpr const char* kNoCredentials =
    "No encontré credenciales de Codex. Ejecuta `codex login` en una terminal.";
constexpr const char* kNewRefreshedAt = "2027-01-15T08:00:00.000Z";  // the fixed clock's start

std::string retryLater(const std::string& status) {
    return "No pude renovar la sesión de Codex (HTTP " + status +
           "). Lo intento de nuevo en la próxima actualización.";
}

// What the user reads after an answer with this status, or after none ("0"): logging in again is
// advised only for a refused session; a busy service is asked again later.
std::string httpMessage(const std::string& status) {
    if (status == "0") return "No pude consultar el uso de Codex: la conexión falló.";
    const std::string opening = "No pude consultar el uso de Codex (HTTP " + status + ").";
    if (status == "401" || status == "403") return opening + " Ejecuta `codex login` si persiste.";
    if (status == "429" || status.starts_with("5")) {
        return opening + " Lo intento de nuevo en la próxima actualización.";
    }
    return opening;
}

// A JSON text, or the name of a fixture in tests/data.
std::string textOrFixture(const std::string& text) {
    return text.ends_with(".json") ? testing::fixture(text) : text;
}

// A loopback port with no listener: bound, read back and released again.
std::uint16_t portNobodyListensOn() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The headers the provider sets, in the order the server received them.
std::vector<std::pair<std::string, std::string>> providerHeaders(
    const testing::ReceivedRequest& r) {
    static const std::set<std::string> kNames = {"Authorization", "chatgpt-account-id",
                                                 "User-Agent", "Content-Type"};
    std::vector<std::pair<std::string, std::string>> picked;
    for (const auto& header : r.headers) {
        if (kNames.count(header.first)) picked.push_back(header);
    }
    return picked;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

class CodexFetch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { CurlHttpClient::globalInit(); }

    void SetUp() override { useHosts(server.host()); }

    void useHosts(const std::string& host) {
        ASSERT_TRUE(settings.write(SettingsKeys::kCodexTokenHost, host));
        ASSERT_TRUE(settings.write(SettingsKeys::kCodexUsageHost, host));
    }
    fs::path authPath() const { return home.path() / ".codex" / "auth.json"; }
    void writeAuth(const std::string& text) { home.write(".codex/auth.json", text); }
    std::string authFile() const { return home.read(".codex/auth.json"); }

    testing::TempHome home;
    testing::TlsTestServer server;
    Settings settings{home.settingsPath()};
    CurlHttpClient http{{testing::TlsTestServer::caBundle(), "Tarvenix/test"}};
    testing::FixedClock clock;
    MemoryKeyring keyring;
    Platform platform{.http = http,
                      .keyring = keyring,
                      .home = home.path(),
                      .settings = settings,
                      .clock = clock};
};

void expectFailure(const ServiceUsage& usage, const std::string& error) {
    EXPECT_EQ(usage.error, error);
    EXPECT_FALSE(usage.planBadge);
    EXPECT_TRUE(usage.rows.empty());
    EXPECT_FALSE(usage.updatedAt);
}

TEST_F(CodexFetch, RenewsARefusedTokenRewritesTheFileAndAsksAgain) {
    writeAuth(testing::fixture("codex-auth-every-type.json"));
    server.script("GET", kUsagePath,
                  {ScriptedResponse::json(401, R"({"detail":"token expired"})"),
                   ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});
    server.script("POST", kTokenPath,
                  {ScriptedResponse::json(200, testing::fixture("codex-token-ok-new.json"))});

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ServiceUsage usage = fetch(platform);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string account = "00000000-0000-4000-8000-000000000000";

    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, kUsagePath);
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(providerHeaders(requests[0]), (std::vector<std::pair<std::string, std::string>>{
                                                {"Authorization", "Bearer at_OLD_SECRET"},
                                                {"chatgpt-account-id", account},
                                                {"User-Agent", "Tarvenix/1.0"}}));

    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, kTokenPath);
    EXPECT_EQ(requests[1].body,
              R"({"client_id":"app_EMoamEEZ73f0CkXaXp7hrann","grant_type":"refresh_token",)"
              R"("refresh_token":"rt_OLD_SECRET","scope":"openid profile email"})");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_FALSE(requests[1].header("Authorization"));
    EXPECT_FALSE(requests[1].header("chatgpt-account-id"));
    // The request sets no User-Agent of its own, so the client's default goes out.
    EXPECT_EQ(requests[1].header("User-Agent"), "Tarvenix/test");

    EXPECT_EQ(requests[2].target, kUsagePath);
    EXPECT_EQ(providerHeaders(requests[2]), (std::vector<std::pair<std::string, std::string>>{
                                                {"Authorization", "Bearer at_NEW_SECRET"},
                                                {"chatgpt-account-id", account},
                                                {"User-Agent", "Tarvenix/1.0"}}));

    EXPECT_FALSE(usage.error);
    EXPECT_EQ(usage.planBadge, "Plus");
    ASSERT_EQ(usage.rows.size(), 2u);
    EXPECT_EQ(usage.rows[0].id, "codex-primary_window");
    EXPECT_EQ(usage.rows[0].title, "Sesión de 5 h");
    EXPECT_EQ(usage.rows[0].usedPercent, 83);
    EXPECT_EQ(usage.rows[0].resetsAt, 1779708117);
    EXPECT_EQ(usage.rows[1].id, "codex-secondary_window");
    EXPECT_EQ(usage.rows[1].title, "Semanal");
    EXPECT_EQ(usage.updatedAt, clock.now());

    // Every member kept with its type, keys sorted at every depth, owner-only, nothing beside.
    EXPECT_EQ(authFile(), testing::fixture("codex-auth-every-type-refreshed.json"));
    EXPECT_EQ(fs::status(authPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Beside it only the lock sidecar that serialises our own writers.
    EXPECT_EQ(filesIn(authPath().parent_path()),
              (std::set<std::string>{"auth.json", "auth.json.lock"}));
    EXPECT_TRUE(keyring.items().empty());

    for (const char* secret : {"at_OLD_SECRET", "rt_OLD_SECRET", "id_OLD_SECRET", "at_NEW_SECRET",
                               "rt_NEW_SECRET", "id_NEW_SECRET"}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(err.find(secret), std::string::npos) << secret;
    }
}

TEST_F(CodexFetch, AnAnswerWithOnlyAnAccessTokenKeepsTheOtherTokens) {
    // No account id and no last_refresh in the stored session.
    writeAuth(
        R"({"tokens":{"access_token":"at_OLD","refresh_token":"rt_OLD","id_token":"id_OLD"}})");
    server.script("GET", kUsagePath,
                  {ScriptedResponse::json(403, "{}"), ScriptedResponse::json(200, "{}")});
    server.script("POST", kTokenPath,
                  {ScriptedResponse::json(200, R"({"access_token":"at_NEW"})")});

    ServiceUsage usage = fetch(platform);

    auto usageRequests = server.requestsTo(kUsagePath);
    ASSERT_EQ(usageRequests.size(), 2u);
    EXPECT_EQ(providerHeaders(usageRequests[0]),
              (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer at_OLD"},
                                                                {"User-Agent", "Tarvenix/1.0"}}));
    // An answer without rate_limit is a success with no rows.
    EXPECT_FALSE(usage.error);
    EXPECT_FALSE(usage.planBadge);
    EXPECT_TRUE(usage.rows.empty());
    EXPECT_EQ(usage.updatedAt, clock.now());

    auto file = Json::parse(authFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, Json::Json::parse(R"({"last_refresh":")" + std::string(kNewRefreshedAt) +
                                       R"(","tokens":{"access_token":"at_NEW",)"
                                       R"("id_token":"id_OLD","refresh_token":"rt_OLD"}})"));
}

struct Answer {
    int status;
    std::string body;  // JSON text or fixture name
    ScriptedResponse::Kind kind = ScriptedResponse::Kind::normal;
};

ScriptedResponse scripted(const Answer& answer) {
    ScriptedResponse response = ScriptedResponse::json(answer.status, textOrFixture(answer.body));
    response.kind = answer.kind;
    return response;
}

const Answer kDropped{200, R"({"rate_limit":{}})", ScriptedResponse::Kind::dropMidAnswer};

struct StatusRow {
    const char* name;
    std::string auth;  // JSON text or fixture name
    std::vector<Answer> usage;
    std::vector<Answer> token;
    std::optional<std::string> errorStatus;  // absent: success
    std::size_t usageRequests;
    std::size_t tokenRequests;
    bool rewritten;
};
void PrintTo(const StatusRow& row, std::ostream* out) { *out << row.name; }

class CodexFetchStatus : public CodexFetch, public ::testing::WithParamInterface<StatusRow> {};

TEST_P(CodexFetchStatus, AnswersEachStatusAsDocumented) {
    const StatusRow& row = GetParam();
    const std::string original = textOrFixture(row.auth);
    writeAuth(original);
    std::vector<ScriptedResponse> usageAnswers, tokenAnswers;
    for (const auto& a : row.usage) usageAnswers.push_back(scripted(a));
    for (const auto& a : row.token) tokenAnswers.push_back(scripted(a));
    server.script("GET", kUsagePath, usageAnswers);
    if (!tokenAnswers.empty()) server.script("POST", kTokenPath, tokenAnswers);

    ServiceUsage usage = fetch(platform);

    if (row.errorStatus) {
        // A status, or a whole message.
        expectFailure(usage, row.errorStatus->starts_with("No pude")
                                 ? *row.errorStatus
                                 : httpMessage(*row.errorStatus));
    } else {
        EXPECT_FALSE(usage.error);
        EXPECT_EQ(usage.planBadge, "Plus");
        EXPECT_EQ(usage.rows.size(), 2u);
        EXPECT_EQ(usage.updatedAt, clock.now());
    }
    EXPECT_EQ(server.requestsTo(kUsagePath).size(), row.usageRequests);
    EXPECT_EQ(server.requestsTo(kTokenPath).size(), row.tokenRequests);
    if (row.rewritten) {
        auto file = Json::parse(authFile());
        ASSERT_TRUE(file);
        EXPECT_EQ((*file)["tokens"]["access_token"], "at_NEW_SECRET");
        EXPECT_EQ((*file)["tokens"]["refresh_token"], "rt_NEW_SECRET");
        EXPECT_EQ((*file)["last_refresh"], kNewRefreshedAt);
    } else {
        EXPECT_EQ(authFile(), original);
    }
}

const std::string kSession = "codex-auth.json";
const std::string kNoRefreshToken = R"({"tokens":{"access_token":"at","account_id":"acct"}})";
const Answer kUsageOk{200, "codex-usage.json"};
const Answer kTokenOk{200, "codex-token-ok-new.json"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, CodexFetchStatus,
    ::testing::Values(
        StatusRow{"ok", kSession, {kUsageOk}, {}, std::nullopt, 1, 0, false},
        StatusRow{"ok_but_not_json", kSession, {{200, "<html>busy</html>"}}, {}, "200", 1, 0, false},
        StatusRow{"ok_but_a_list", kSession, {{200, "[1,2]"}}, {}, "200", 1, 0, false},
        StatusRow{"unauthorized_then_renewed", kSession, {{401, "{}"}, kUsageOk}, {kTokenOk},
                  std::nullopt, 2, 1, true},
        StatusRow{"forbidden_then_renewed", kSession, {{403, "{}"}, kUsageOk}, {kTokenOk},
                  std::nullopt, 2, 1, true},
        StatusRow{"unauthorized_without_refresh_token", kNoRefreshToken, {{401, "{}"}}, {}, "401",
                  1, 0, false},
        StatusRow{"forbidden_without_refresh_token", kNoRefreshToken, {{403, "{}"}}, {}, "403", 1,
                  0, false},
        StatusRow{"refresh_refused", kSession, {{401, "{}"}},
                  {{400, "codex-token-error-reused.json"}}, "401", 1, 1, false},
        StatusRow{"refresh_answer_not_json", kSession, {{403, "{}"}}, {{200, "not json"}}, "403",
                  1, 1, false},
        StatusRow{"refresh_answer_without_access_token", kSession, {{401, "{}"}},
                  {{200, R"({"refresh_token":"rt_NEW_SECRET","access_token":7})"}}, "401", 1, 1,
                  false},
        // Logging in again cannot help while the token endpoint is unreachable or overloaded.
        StatusRow{"refresh_dropped", kSession, {{401, "{}"}}, {kDropped},
                  "No pude renovar la sesión de Codex: la conexión falló. Lo intento de nuevo en "
                  "la próxima actualización.", 1, 1, false},
        StatusRow{"refresh_unavailable", kSession, {{401, "{}"}}, {{503, "busy"}},
                  retryLater("503"), 1, 1, false},
        StatusRow{"refresh_rate_limited", kSession, {{403, "{}"}}, {{429, "{}"}},
                  retryLater("429"), 1, 1, false},
        StatusRow{"repeat_refused_again", kSession, {{401, "{}"}, {401, "{}"}}, {kTokenOk}, "401",
                  2, 1, true},
        StatusRow{"repeat_forbidden", kSession, {{401, "{}"}, {403, "{}"}}, {kTokenOk}, "403", 2,
                  1, true},
        StatusRow{"repeat_dropped", kSession, {{401, "{}"}, kDropped}, {kTokenOk}, "0", 2, 1, true},
        StatusRow{"server_error", kSession, {{500, "{}"}}, {kTokenOk}, "500", 1, 0, false},
        StatusRow{"too_many_requests", kSession, {{429, "{}"}}, {kTokenOk}, "429", 1, 0, false},
        StatusRow{"dropped", kSession, {kDropped}, {}, "0", 1, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(CodexFetch, NoNetworkSaysSoWithoutAdvisingALogin) {
    writeAuth(testing::fixture(kSession));
    useHosts("127.0.0.1:" + std::to_string(portNobodyListensOn()));
    expectFailure(fetch(platform),
                  "No pude consultar el uso de Codex: sin conexión con el servidor.");
}

TEST_F(CodexFetch, AnUntrustedServerReceivesNoToken) {
    testing::TlsTestServer impostor(testing::TlsTestServer::Options{.untrustedCertificate = true});
    impostor.script("GET", kUsagePath, {scripted(kUsageOk)});
    writeAuth(testing::fixture(kSession));
    useHosts(impostor.host());

    expectFailure(fetch(platform),
                  "No pude consultar el uso de Codex: el certificado del servidor no es válido.");
    EXPECT_TRUE(impostor.requests().empty());
    EXPECT_EQ(impostor.handshakes(), 0);
}

// Once traded, the old refresh token is dead: a renewal that could not be stored anywhere would
// log the user out, so with a folder that refuses new files nothing is traded.
TEST_F(CodexFetch, AFolderThatCannotBeWrittenIsNotRenewedInto) {
    const std::string original = testing::fixture(kSession);
    writeAuth(original);
    server.script("GET", kUsagePath, {ScriptedResponse::json(401, "{}"), scripted(kUsageOk)});
    server.script("POST", kTokenPath, {scripted(kTokenOk)});
    fs::permissions(authPath().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);

    ServiceUsage usage;
    {
        testing::WithoutRootOverride guard;
        usage = fetch(platform);
    }

    expectFailure(usage, "No renuevo la sesión de Codex: no puedo guardarla en " +
                             authPath().string() + " (permiso denegado).");
    EXPECT_TRUE(server.requestsTo(kTokenPath).empty());
    EXPECT_EQ(authFile(), original);
    EXPECT_EQ(filesIn(authPath().parent_path()), std::set<std::string>{"auth.json"});
}

struct CredentialsRow {
    const char* name;
    std::optional<std::string> file;  // absent: no file at all
};
void PrintTo(const CredentialsRow& row, std::ostream* out) { *out << row.name; }

class CodexFetchCredentials : public CodexFetch,
                              public ::testing::WithParamInterface<CredentialsRow> {};

TEST_P(CodexFetchCredentials, UnusableCredentialsSendNothing) {
    const auto& file = GetParam().file;
    if (file) writeAuth(textOrFixture(*file));
    server.script("GET", kUsagePath, {scripted(kUsageOk)});

    expectFailure(fetch(platform), kNoCredentials);
    EXPECT_TRUE(server.requests().empty());
    if (file) {
        EXPECT_EQ(authFile(), textOrFixture(*file));
        EXPECT_EQ(filesIn(authPath().parent_path()), std::set<std::string>{"auth.json"});
    } else {
        EXPECT_FALSE(fs::exists(authPath().parent_path()));
    }
}

// Stores the tool wrote that hold no ChatGPT session we can use say why, not "not found".
struct UnusableStoreRow {
    const char* name;
    std::function<void(testing::TempHome&, MemoryKeyring&)> arrange;
    std::string error;
};
void PrintTo(const UnusableStoreRow& row, std::ostream* out) { *out << row.name; }

class CodexUnusableStore : public CodexFetch,
                           public ::testing::WithParamInterface<UnusableStoreRow> {};

TEST_P(CodexUnusableStore, SaysWhyAndSendsNothing) {
    GetParam().arrange(home, keyring);
    expectFailure(fetch(platform), GetParam().error);
    EXPECT_TRUE(server.requests().empty());
}

const std::string kApiKeyText =
    "Codex usa una clave de API: los límites del plan solo se ven con una sesión de ChatGPT "
    "(`codex login`).";

INSTANTIATE_TEST_SUITE_P(
    Rows, CodexUnusableStore,
    ::testing::Values(
        UnusableStoreRow{"an_api_key_login_in_the_file",
                         [](testing::TempHome& home, MemoryKeyring&) {
                             home.write(".codex/auth.json",
                                        testing::fixture("codex-auth-apikey.json"));
                         },
                         kApiKeyText},
        UnusableStoreRow{
            "an_api_key_login_in_the_keyring",
            [](testing::TempHome& home, MemoryKeyring& keyring) {
                home.write(".codex/config.toml", "cli_auth_credentials_store = \"keyring\"\n");
                keyring.insert(
                    {.service = "Codex Auth",
                     .account = std::nullopt,
                     .data = R"({"auth_mode":"apikey","OPENAI_API_KEY":"sk-x"})",
                     .others = {{"username", CodexStores::keyringKey(home.path() / ".codex")}}});
            },
            kApiKeyText},
        UnusableStoreRow{"an_encrypted_session",
                         [](testing::TempHome& home, MemoryKeyring&) {
                             home.write(".codex/config.toml",
                                        "[features]\nsecret_auth_storage = true\n");
                             home.write(".codex/secrets/codex_auth.age", "age-encryption.org/v1");
                         },
                         "Codex guarda la sesión cifrada (secret_auth_storage), que Tarvenix aún "
                         "no sabe leer."}),
    [](const auto& info) { return std::string(info.param.name); });

std::string nestedTenThousandDeep() {
    return R"({"tokens":{"access_token":"at"},"deep":)" + std::string(10000, '[') +
           std::string(10000, ']') + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CodexFetchCredentials,
    ::testing::Values(
        CredentialsRow{"missing", std::nullopt}, CredentialsRow{"empty", ""},
        CredentialsRow{"not_json", "tokens = at"},
        CredentialsRow{"truncated", R"({"tokens":{"access_token":"at")"},
        CredentialsRow{"a_list", R"([{"tokens":{"access_token":"at"}}])"},
        CredentialsRow{"tokens_a_string", R"({"tokens":"at"})"},
        CredentialsRow{"tokens_a_list", R"({"tokens":["at"]})"},
        CredentialsRow{"tokens_null", R"({"tokens":null})"},
        CredentialsRow{"access_token_a_number", R"({"tokens":{"access_token":12345}})"},
        CredentialsRow{"access_token_missing", R"({"tokens":{"refresh_token":"rt"}})"},
        CredentialsRow{"invalid_utf8", "{\"tokens\":{\"access_token\":\"a\xff\xfe\"}}"},
        CredentialsRow{"nested_ten_thousand_deep", nestedTenThousandDeep()}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadAnswerRow {
    const char* name;
    std::string body;
    bool announceLength;
    const char* errorStatus;
};
void PrintTo(const BadAnswerRow& row, std::ostream* out) { *out << row.name; }

class CodexFetchBadAnswer : public CodexFetch,
                            public ::testing::WithParamInterface<BadAnswerRow> {};

TEST_P(CodexFetchBadAnswer, IsAnErrorNotACrash) {
    writeAuth(testing::fixture(kSession));
    ScriptedResponse response = ScriptedResponse::json(200, GetParam().body);
    response.announceLength = GetParam().announceLength;
    server.script("GET", kUsagePath, {response});

    expectFailure(fetch(platform), httpMessage(GetParam().errorStatus));
    EXPECT_EQ(server.requestsTo(kUsagePath).size(), 1u);
}

std::string overEightMebibytes() {
    return R"({"plan_type":")" + std::string(CurlHttpClient::kMaxBodyBytes, 'x') + R"("})";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CodexFetchBadAnswer,
    ::testing::Values(
        BadAnswerRow{"html", "<!DOCTYPE html><html><body>Just a moment…</body></html>", true,
                     "200"},
        BadAnswerRow{"truncated", R"({"plan_type":"plus","rate_limit":{"primary_window":{)", true,
                     "200"},
        BadAnswerRow{"empty", "", true, "200"},
        BadAnswerRow{"invalid_utf8", "{\"plan_type\":\"pl\xc3\x28us\"}", true, "200"},
        BadAnswerRow{"nested_ten_thousand_deep",
                     "{\"x\":" + std::string(10000, '[') + std::string(10000, ']') + "}", true,
                     "200"},
        BadAnswerRow{"over_limit_announced", overEightMebibytes(), true, "0"},
        BadAnswerRow{"over_limit_not_announced", overEightMebibytes(), false, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodexFetch, OddMembersGiveFallbacksNotErrors) {
    writeAuth(testing::fixture(kSession));
    server.script("GET", kUsagePath, {ScriptedResponse::json(200, R"({"plan_type":42,"rate_limit":{
                      "primary_window":{"used_percent":1e308,"limit_window_seconds":"18000",
                                        "reset_at":1e300},
                      "secondary_window":{"used_percent":"5","limit_window_seconds":1e300,
                                          "reset_after_seconds":-1e300}}})")});

    ServiceUsage usage = fetch(platform);

    EXPECT_FALSE(usage.error);
    EXPECT_FALSE(usage.planBadge);
    ASSERT_EQ(usage.rows.size(), 2u);
    const LimitRow& primary = usage.rows[0];
    EXPECT_EQ(primary.title, "Ventana principal");
    EXPECT_EQ(primary.usedPercent, 1e308);
    EXPECT_EQ(leftPercent(primary), 0);
    ASSERT_TRUE(primary.resetsAt);
    EXPECT_EQ(*primary.resetsAt, 1e300);
    EXPECT_NE(FormatUtil::countdown(*primary.resetsAt, clock.now()).find("d "), std::string::npos);
    const LimitRow& secondary = usage.rows[1];
    EXPECT_EQ(secondary.title, "Semanal");
    EXPECT_EQ(secondary.usedPercent, 0);
    ASSERT_TRUE(secondary.resetsAt);
    EXPECT_EQ(FormatUtil::countdown(*secondary.resetsAt, clock.now()), "ahora");
}

TEST_F(CodexFetch, ThePlanBadgeUpperCasesTheFirstCharacterOnly) {
    writeAuth(testing::fixture(kSession));
    const std::vector<std::pair<std::string, std::optional<std::string>>> plans = {
        {R"("pro")", "Pro"},     {R"("prolite")", "Prolite"}, {R"("ßusiness")", "SSusiness"},
        {R"("")", std::nullopt}, {"null", std::nullopt},      {"true", std::nullopt}};
    for (const auto& [plan, badge] : plans) {
        SCOPED_TRACE(plan);
        server.script("GET", kUsagePath,
                      {ScriptedResponse::json(200, R"({"plan_type":)" + plan + "}")});
        ServiceUsage usage = fetch(platform);
        EXPECT_FALSE(usage.error);
        EXPECT_EQ(usage.planBadge, badge);
    }
}

}  // namespace
}  // namespace tarvenix::CodexProvider
