#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_config.h"
#include "claude/claude_provider.h"
#include "claude_test_env.h"

namespace tarvenix {
namespace {

using testing::ClaudeTestEnv;
using testing::ReceivedRequest;
using testing::ScriptedResponse;

constexpr double kMinute = 60'000;
const std::string kInvalidGrant =
    R"({"error":"invalid_grant","error_description":"Refresh token not found or invalid"})";
const std::string kMissing =
    "Sin credenciales de Claude Code. Abre `claude` en una terminal e inicia sesión (/login).";
const std::string kExpired =
    "Sesión de Claude Code expirada. Abre `claude` en una terminal, ejecuta /login y luego pulsa ↻ "
    "aquí.";

std::string retryLater(const std::string& status) {
    return "No pude renovar la sesión de Claude Code (HTTP " + status +
           "). Lo intento de nuevo en la próxima actualización.";
}

std::vector<std::string> paths(const std::vector<ReceivedRequest>& requests) {
    std::vector<std::string> out;
    for (const auto& request : requests) out.push_back(request.target);
    return out;
}

std::string bearerOf(const ReceivedRequest& request) {
    return request.header("Authorization").value_or("(none)");
}

class ClaudeFetch : public ::testing::Test {
  protected:
    ClaudeTestEnv env;
    const std::string T = ClaudeTestEnv::kTokenPath;
    const std::string U = ClaudeTestEnv::kUsagePath;

    void putFileSession(const std::string& access, const std::string& refresh, double expiresAt) {
        env.writeCredentialsFile(
            ClaudeTestEnv::compact(ClaudeTestEnv::session(access, refresh, expiresAt)));
    }
};

TEST_F(ClaudeFetch, WithoutCredentialsSendsNothing) {
    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);
    EXPECT_EQ(usage.error, kMissing);
    EXPECT_FALSE(usage.planBadge);
    EXPECT_TRUE(usage.rows.empty());
    EXPECT_FALSE(usage.updatedAt);
    EXPECT_TRUE(env.server.requests().empty());
}

TEST_F(ClaudeFetch, FreshTokenMakesExactlyTheUsageRequest) {
    putFileSession("fresh-access", "fresh-refresh", env.nowMillis() + 10 * kMinute);
    env.server.script("GET", U,
                      {ScriptedResponse::json(200, testing::fixture("claude-usage-limits.json"))});

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    const auto requests = env.server.requests();
    ASSERT_EQ(paths(requests), std::vector<std::string>{U});
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(bearerOf(requests[0]), "Bearer fresh-access");
    EXPECT_EQ(requests[0].header("anthropic-beta"), "oauth-2025-04-20");
    EXPECT_FALSE(requests[0].header("Content-Type"));
    EXPECT_TRUE(requests[0].body.empty());

    EXPECT_FALSE(usage.error);
    EXPECT_EQ(usage.planBadge, "Max");
    ASSERT_EQ(usage.rows.size(), 3u);
    EXPECT_EQ(usage.rows[2].title, "Semanal · Fable");
    EXPECT_EQ(usage.updatedAt, env.clock.now());
}

struct FreshnessCase {
    std::string name;
    double expiresIn;  // milliseconds from now
    bool hasAccessToken;
    bool refreshes;
};
std::ostream& operator<<(std::ostream& out, const FreshnessCase& c) { return out << c.name; }

class ClaudeFreshness : public ClaudeFetch, public ::testing::WithParamInterface<FreshnessCase> {};

TEST_P(ClaudeFreshness, RenewsOnlyInsideTheMargin) {
    auto document =
        ClaudeTestEnv::session("old-access", "old-refresh", env.nowMillis() + GetParam().expiresIn);
    if (!GetParam().hasAccessToken) document["claudeAiOauth"].erase("accessToken");
    env.writeCredentialsFile(ClaudeTestEnv::compact(document));
    env.server.script("POST", T, {ClaudeTestEnv::grant("new-access", "new-refresh")});
    env.server.script("GET", U, {ClaudeTestEnv::usageOk()});

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    EXPECT_FALSE(usage.error) << *usage.error;
    const auto requests = env.server.requests();
    if (GetParam().refreshes) {
        ASSERT_EQ(paths(requests), (std::vector<std::string>{T, U}));
        EXPECT_EQ(bearerOf(requests[1]), "Bearer new-access");
    } else {
        ASSERT_EQ(paths(requests), std::vector<std::string>{U});
        EXPECT_EQ(bearerOf(requests[0]), "Bearer old-access");
    }
}

const FreshnessCase kFreshness[] = {
    {"ten_minutes_left", 10 * kMinute, true, false},
    {"just_over_five_minutes", 5 * kMinute + 1, true, false},
    {"exactly_five_minutes", 5 * kMinute, true, true},
    {"four_minutes_left", 4 * kMinute, true, true},
    {"expired_an_hour_ago", -60 * kMinute, true, true},
    {"fresh_but_no_access_token", 60 * kMinute, false, true},
};
INSTANTIATE_TEST_SUITE_P(Expiry, ClaudeFreshness, ::testing::ValuesIn(kFreshness),
                         [](const auto& info) { return info.param.name; });

TEST_F(ClaudeFetch, SendsTheRefreshFormByteForByte) {
    putFileSession("a", "tok-en_1.2~ñ", 0);
    env.server.script("POST", T, {ClaudeTestEnv::grant("new-access", "new-refresh")});
    env.server.script("GET", U, {ClaudeTestEnv::usageOk()});

    ClaudeProvider::fetch(env.platform);

    const auto tokenRequests = env.server.requestsTo(T);
    ASSERT_EQ(tokenRequests.size(), 1u);
    EXPECT_EQ(tokenRequests[0].method, "POST");
    EXPECT_EQ(tokenRequests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(tokenRequests[0].header("Authorization"));
    EXPECT_EQ(tokenRequests[0].body,
              std::string("grant_type=refresh_token&refresh_token=tok%2Den%5F1%2E2%7E\xC3\xB1"
                          "&client_id=") +
                  Build::kClaudeClientId);
}

TEST(ClaudeBadge, ComesFromTheLatestSession) {
    struct Case {
        const char* name;
        Json::OrderedJson subscription;
        std::optional<std::string> badge;
    };
    const Case cases[] = {
        {"lower case", "max", "Max"},
        {"rest unchanged", "pro plan", "Pro plan"},
        {"non-ASCII first letter", "ñandú", "Ñandú"},
        {"empty", "", std::nullopt},
        {"not a string", 5, std::nullopt},
    };
    for (const Case& c : cases) {
        ClaudeTestEnv local;
        auto latest = ClaudeTestEnv::session("a", "r", local.nowMillis() + 60 * kMinute);
        latest["claudeAiOauth"]["subscriptionType"] = c.subscription;
        auto older = ClaudeTestEnv::session("b", "r", local.nowMillis() + 30 * kMinute);
        older["claudeAiOauth"]["subscriptionType"] = "team";
        local.putToolItem(ClaudeTestEnv::compact(older));
        local.writeCredentialsFile(ClaudeTestEnv::compact(latest));
        local.server.script("GET", ClaudeTestEnv::kUsagePath, {ClaudeTestEnv::usageOk()});

        EXPECT_EQ(ClaudeProvider::fetch(local.platform).planBadge, c.badge) << c.name;
    }
}

TEST_F(ClaudeFetch, RefusedTokenIsRenewedOnceAndRetried) {
    putFileSession("rejected", "r1", env.nowMillis() + 60 * kMinute);
    env.server.script("GET", U,
                      {ScriptedResponse::json(401, testing::fixture("claude-usage-error-401.json")),
                       ClaudeTestEnv::usageOk()});
    env.server.script("POST", T, {ClaudeTestEnv::grant("renewed", "r2")});

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    EXPECT_FALSE(usage.error);
    ASSERT_EQ(usage.rows.size(), 1u);
    EXPECT_EQ(usage.rows[0].id, "claude-5h");
    const auto requests = env.server.requests();
    ASSERT_EQ(paths(requests), (std::vector<std::string>{U, T, U}));
    EXPECT_EQ(bearerOf(requests[0]), "Bearer rejected");
    EXPECT_EQ(bearerOf(requests[2]), "Bearer renewed");
    // The renewed tokens are stored: the file and our own copy.
    for (const std::string& stored : {env.credentialsFile(), env.ownItem()}) {
        auto oauth = Json::parseObject(stored).value_or(Json::Json::object())["claudeAiOauth"];
        EXPECT_EQ(oauth["accessToken"], "renewed");
        EXPECT_EQ(oauth["refreshToken"], "r2");
    }
}

struct ReauthorisationCase {
    std::string name;
    std::vector<ScriptedResponse> usage;
    std::vector<ScriptedResponse> token;
    std::vector<std::string> paths;
    std::string error;
};
std::ostream& operator<<(std::ostream& out, const ReauthorisationCase& c) { return out << c.name; }

class ClaudeReauthorisation : public ClaudeFetch,
                              public ::testing::WithParamInterface<ReauthorisationCase> {};

TEST_P(ClaudeReauthorisation, EndsWithTheStatusError) {
    putFileSession("access", "refresh", env.nowMillis() + 60 * kMinute);
    env.server.script("GET", U, GetParam().usage);
    env.server.script("POST", T, GetParam().token);

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    EXPECT_EQ(usage.error, GetParam().error);
    EXPECT_EQ(usage.planBadge, "Max");
    EXPECT_TRUE(usage.rows.empty());
    EXPECT_FALSE(usage.updatedAt);
    EXPECT_EQ(paths(env.server.requests()), GetParam().paths);
}

const std::string kT = ClaudeTestEnv::kTokenPath;
const std::string kU = ClaudeTestEnv::kUsagePath;
const ReauthorisationCase kReauthorisations[] = {
    {"refused_twice",
     {ScriptedResponse::json(401, "{}")},
     {ClaudeTestEnv::grant("renewed", "r2")},
     {kU, kT, kU},
     "No pude consultar el uso de Claude (HTTP 401)."},
    {"renewal_refused_after_401",
     {ScriptedResponse::json(401, "{}")},
     {ScriptedResponse::json(400, kInvalidGrant)},
     {kU, kT},
     "No pude consultar el uso de Claude (HTTP 401)."},
    {"forbidden_is_not_renewed",
     {ScriptedResponse::json(403, "{}")},
     {ClaudeTestEnv::grant("renewed", "r2")},
     {kU},
     "No pude consultar el uso de Claude (HTTP 403)."},
    {"retry_answers_503",
     {ScriptedResponse::json(401, "{}"), ScriptedResponse::json(503, "")},
     {ClaudeTestEnv::grant("renewed", "r2")},
     {kU, kT, kU},
     "No pude consultar el uso de Claude (HTTP 503)."},
};
INSTANTIATE_TEST_SUITE_P(Usage401, ClaudeReauthorisation, ::testing::ValuesIn(kReauthorisations),
                         [](const auto& info) { return info.param.name; });

// Every session of the tool's stores is tried, latest expiry first. Our own copy holds another
// session than the tool's: it is not traded (the tool's stores win) but follows the tool's.
TEST_F(ClaudeFetch, EveryRenewalRefusedIsAnExpiredSession) {
    const std::string tool = ClaudeTestEnv::compact(ClaudeTestEnv::session("a1", "r1", 3));
    const std::string own = ClaudeTestEnv::compact(ClaudeTestEnv::session("a2", "r2", 2));
    const std::string file = ClaudeTestEnv::compact(ClaudeTestEnv::session("a3", "r3", 1));
    env.putToolItem(tool);
    env.putOwnItem(own);
    env.writeCredentialsFile(file);
    env.server.script("POST", T, {ScriptedResponse::json(400, kInvalidGrant)});

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    EXPECT_EQ(usage.error, kExpired);
    EXPECT_EQ(usage.planBadge, "Max");
    const auto tokenRequests = env.server.requestsTo(T);
    ASSERT_EQ(paths(env.server.requests()), (std::vector<std::string>{T, T}));
    EXPECT_NE(tokenRequests[0].body.find("refresh_token=r1&"), std::string::npos);
    EXPECT_NE(tokenRequests[1].body.find("refresh_token=r3&"), std::string::npos);
    EXPECT_EQ(env.toolItem(), tool);
    EXPECT_EQ(env.ownItem(), tool);
    EXPECT_EQ(env.credentialsFile(), file);
}

// A refresh token that was refused once is dead: the renewal after a refused usage answer does
// not send it again, so the fetch stays within two requests per session plus two.
TEST_F(ClaudeFetch, TradesEachRefreshTokenAtMostOncePerFetch) {
    env.putToolItem(ClaudeTestEnv::compact(ClaudeTestEnv::session("a1", "r1", 3)));
    putFileSession("a3", "r3", 1);
    // The first session is refused; the second is renewed twice over.
    int exchanges = 0;
    env.server.handle("POST", T, [&](const ReceivedRequest&) {
        ++exchanges;
        return exchanges >= 2 ? ClaudeTestEnv::grant("g" + std::to_string(exchanges),
                                                     "n" + std::to_string(exchanges))
                              : ScriptedResponse::json(400, "{}");
    });
    env.server.script("GET", U, {ScriptedResponse::json(401, "{}"), ClaudeTestEnv::usageOk()});

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    EXPECT_FALSE(usage.error);
    const auto requests = env.server.requests();
    EXPECT_EQ(paths(requests), (std::vector<std::string>{T, T, U, T, U}));
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_NE(requests[3].body.find("refresh_token=n2&"), std::string::npos);
    EXPECT_EQ(bearerOf(requests[2]), "Bearer g2");
    EXPECT_EQ(bearerOf(requests[4]), "Bearer g3");
}

struct AnswerCase {
    std::string name;
    ScriptedResponse usage;
    std::optional<std::string> error;
    std::size_t rows;
};
std::ostream& operator<<(std::ostream& out, const AnswerCase& c) { return out << c.name; }

class ClaudeUsageAnswer : public ClaudeFetch, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ClaudeUsageAnswer, BecomesRowsOrTheStatusError) {
    putFileSession("access", "refresh", env.nowMillis() + 60 * kMinute);
    env.server.script("GET", U, {GetParam().usage});

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    EXPECT_EQ(usage.error, GetParam().error);
    EXPECT_EQ(usage.rows.size(), GetParam().rows);
    EXPECT_EQ(usage.updatedAt.has_value(), !GetParam().error.has_value());
    EXPECT_TRUE(env.server.requestsTo(T).empty());
}

ScriptedResponse html(int status) {
    ScriptedResponse response;
    response.status = status;
    response.body = "<!DOCTYPE html><html><body>Bad gateway</body></html>";
    response.headers = {{"Content-Type", "text/html"}};
    return response;
}

const AnswerCase kAnswers[] = {
    {"empty_object_is_success", ScriptedResponse::json(200, "{}"), std::nullopt, 0},
    {"windows_layout",
     ScriptedResponse::json(200,
                            R"({"five_hour":{"utilization":1},"seven_day":{"utilization":2}})"),
     std::nullopt, 2},
    {"html_with_200", html(200), "No pude consultar el uso de Claude (HTTP 200).", 0},
    {"array_with_200", ScriptedResponse::json(200, "[{}]"),
     "No pude consultar el uso de Claude (HTTP 200).", 0},
    {"no_content", ScriptedResponse::json(204, ""),
     "No pude consultar el uso de Claude (HTTP 204).", 0},
    {"rate_limited", ScriptedResponse::json(429, R"({"error":{"type":"rate_limit_error"}})"),
     "No pude consultar el uso de Claude (HTTP 429).", 0},
    {"server_error", ScriptedResponse::json(500, "{}"),
     "No pude consultar el uso de Claude (HTTP 500).", 0},
    {"gateway_html", html(502), "No pude consultar el uso de Claude (HTTP 502).", 0},
};
INSTANTIATE_TEST_SUITE_P(Answers, ClaudeUsageAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return info.param.name; });

TEST_F(ClaudeFetch, NoAnswerIsStatusZero) {
    putFileSession("access", "refresh", env.nowMillis() + 60 * kMinute);
    // Nothing listens on port 1 of the loopback address.
    env.settings.write("claudeUsageHost", "127.0.0.1:1");

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    EXPECT_EQ(usage.error, "No pude consultar el uso de Claude: sin conexión con el servidor.");
    EXPECT_EQ(usage.planBadge, "Max");
}

struct TokenAnswerCase {
    std::string name;
    ScriptedResponse answer;
    // What the user reads: the expired session, or, while the endpoint is unreachable or
    // overloaded, that the renewal will be tried again (logging in could not help then).
    std::string error = kExpired;
};
std::ostream& operator<<(std::ostream& out, const TokenAnswerCase& c) { return out << c.name; }

class ClaudeTokenAnswer : public ClaudeFetch,
                          public ::testing::WithParamInterface<TokenAnswerCase> {};

TEST_P(ClaudeTokenAnswer, RefusedRenewalWritesNothing) {
    const std::string tool = ClaudeTestEnv::compact(ClaudeTestEnv::session("a1", "r1", 1));
    const std::string file = ClaudeTestEnv::compact(ClaudeTestEnv::session("a2", "r2", 1));
    env.putToolItem(tool);
    env.writeCredentialsFile(file);
    env.server.script("POST", T, {GetParam().answer});

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    EXPECT_EQ(usage.error, GetParam().error);
    EXPECT_EQ(env.server.requestsTo(T).size(), 2u);
    EXPECT_TRUE(env.server.requestsTo(U).empty());
    EXPECT_EQ(env.toolItem(), tool);
    EXPECT_EQ(env.credentialsFile(), file);
    EXPECT_FALSE(env.keyring.find(serviceItem(ClaudeTestEnv::kOwnService)));
}

const TokenAnswerCase kTokenAnswers[] = {
    {"bad_request", ScriptedResponse::json(400, kInvalidGrant)},
    {"unauthorised", ScriptedResponse::json(401, "{}")},
    {"rate_limited", ScriptedResponse::json(429, "{}"), retryLater("429")},
    {"server_error", ScriptedResponse::json(500, R"({"access_token":"x"})"), retryLater("500")},
    {"unavailable", html(503), retryLater("503")},
    {"timed_out", ScriptedResponse::json(408, "{}"), retryLater("408")},
    {"created_is_not_ok", ScriptedResponse::json(201, R"({"access_token":"x"})")},
    {"html_with_200", html(200)},
    {"array_with_200", ScriptedResponse::json(200, R"([{"access_token":"x"}])")},
    {"access_token_missing",
     ScriptedResponse::json(200, R"({"refresh_token":"x","expires_in":60})")},
    {"access_token_a_number", ScriptedResponse::json(200, R"({"access_token":12345})")},
    {"access_token_null", ScriptedResponse::json(200, R"({"access_token":null})")},
};
INSTANTIATE_TEST_SUITE_P(Answers, ClaudeTokenAnswer, ::testing::ValuesIn(kTokenAnswers),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix
