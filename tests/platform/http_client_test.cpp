#include "platform/http_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

using testing::ReceivedRequest;
using testing::ScriptedResponse;
using testing::TlsTestServer;
using namespace std::chrono_literals;

CurlHttpClient trustingTestAuthority() {
    return CurlHttpClient({TlsTestServer::caBundle(), "Tarvenix/test"});
}

HttpRequest get(const TlsTestServer& server, const std::string& path) {
    HttpRequest request;
    request.url = "https://" + server.host() + path;
    request.timeout = 10s;
    return request;
}

std::vector<std::string> namesOf(const ReceivedRequest& request) {
    std::vector<std::string> names;
    for (const auto& header : request.headers) names.push_back(header.first);
    return names;
}

TEST(CurlHttpClient, SendsTheRequestAsGiven) {
    TlsTestServer server;
    server.script("POST", "/oauth/token", {ScriptedResponse::json(200, "{}")});
    auto client = trustingTestAuthority();

    HttpRequest request = get(server, "/oauth/token?x=1");
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"},
                       {"X-Second", "b"},
                       {"Accept-Language", "es"},
                       {"X-Empty", ""}};
    request.body = R"({"grant_type":"refresh_token"})";
    ASSERT_TRUE(client.send(request));

    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest seen = server.requests().front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/oauth/token?x=1");
    EXPECT_EQ(seen.body, request.body);
    EXPECT_EQ(seen.header("User-Agent"), "Tarvenix/test");
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(request.body.size()));

    // The request's own headers arrive in their order, with their values.
    std::vector<std::pair<std::string, std::string>> own;
    for (const auto& header : seen.headers) {
        bool isOwn = std::any_of(request.headers.begin(), request.headers.end(),
                                 [&](const auto& given) { return given.first == header.first; });
        if (isOwn) own.push_back(header);
    }
    EXPECT_EQ(own, request.headers);

    // Besides them, only what any client must send: no Expect, no Accept-Encoding.
    auto names = namesOf(seen);
    std::set<std::string> added(names.begin(), names.end());
    for (const auto& header : request.headers) added.erase(header.first);
    EXPECT_EQ(added, (std::set<std::string>{"Host", "User-Agent", "Accept", "Content-Length"}));
}

TEST(CurlHttpClient, SendsALargeBodyAtOnceWithoutAskingToContinue) {
    TlsTestServer server;
    HttpRequest request = get(server, "/upload");
    request.method = "PUT";
    request.body = std::string(2 * 1024 * 1024, 'b');
    ASSERT_TRUE(trustingTestAuthority().send(request));

    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest seen = server.requests().front();
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_FALSE(seen.header("Expect"));
    EXPECT_TRUE(seen.body == request.body);
}

TEST(CurlHttpClient, KeepsTheRequestsOwnUserAgent) {
    TlsTestServer server;
    auto client = trustingTestAuthority();
    HttpRequest request = get(server, "/api/version.json");
    request.headers = {{"user-agent", "Custom/2"}};
    ASSERT_TRUE(client.send(request));

    ASSERT_EQ(server.requests().size(), 1u);
    const auto names = namesOf(server.requests().front());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) {
                                return name == "User-Agent" || name == "user-agent";
                            }),
              1);
    EXPECT_EQ(server.requests().front().header("User-Agent"), "Custom/2");
}

struct AnswerCase {
    std::string name;
    ScriptedResponse answer;
};

ScriptedResponse chunked(ScriptedResponse response) {
    response.announceLength = false;
    return response;
}

ScriptedResponse plain(int status, std::string body) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, ComeBackAsStatusAndBody) {
    TlsTestServer server;
    server.script("GET", "/usage", {GetParam().answer});
    auto response = trustingTestAuthority().send(get(server, "/usage"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, GetParam().answer.status);
    EXPECT_TRUE(response->body == GetParam().answer.body)
        << "body of " << response->body.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    CurlHttpClient, Answers,
    ::testing::Values(AnswerCase{"json", ScriptedResponse::json(200, R"({"plan_type":"plus"})")},
                      AnswerCase{"error_status_keeps_its_body", plain(503, "<html>down</html>")},
                      AnswerCase{"refusal", ScriptedResponse::json(401, R"({"error":"expired"})")},
                      AnswerCase{"empty", plain(204, "")},
                      AnswerCase{"chunked", chunked(plain(200, std::string(300'000, 'c')))},
                      AnswerCase{"exactly_the_limit_announced",
                                 plain(200, std::string(CurlHttpClient::kMaxBodyBytes, 'a'))},
                      AnswerCase{
                          "exactly_the_limit_chunked",
                          chunked(plain(200, std::string(CurlHttpClient::kMaxBodyBytes, 'a')))}),
    [](const auto& info) { return info.param.name; });

TEST(CurlHttpClient, ReturnsARedirectWithoutFollowingIt) {
    TlsTestServer elsewhere;
    elsewhere.script("POST", "/oauth/token", {ScriptedResponse::json(200, "{}")});
    TlsTestServer server;
    ScriptedResponse redirect = plain(307, "");
    redirect.headers = {{"Location", "https://" + elsewhere.host() + "/oauth/token"}};
    server.script("POST", "/oauth/token", {redirect});

    HttpRequest request = get(server, "/oauth/token");
    request.method = "POST";
    request.body = "refresh_token=do-not-forward";
    auto response = trustingTestAuthority().send(request);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 307);
    EXPECT_EQ(elsewhere.connections(), 0);
    EXPECT_TRUE(elsewhere.requests().empty());
}

struct NothingCase {
    std::string name;
    std::optional<ScriptedResponse> answer;  // scripted for GET /usage
    bool untrustedServer = false;
    bool trustTestAuthority = true;
    std::string scheme = "https";
    std::chrono::milliseconds timeout = 10s;
    bool requestReachesServer = true;
    HttpFailure failure = HttpFailure::other;
};

ScriptedResponse ofKind(ScriptedResponse::Kind kind) {
    ScriptedResponse response = plain(200, "0123456789abcdef");
    response.kind = kind;
    return response;
}

void PrintTo(const NothingCase& c, std::ostream* out) { *out << c.name; }

class NoAnswer : public ::testing::TestWithParam<NothingCase> {};

TEST_P(NoAnswer, GivesNothing) {
    const NothingCase& c = GetParam();
    TlsTestServer server(TlsTestServer::Options{c.untrustedServer});
    if (c.answer) server.script("GET", "/usage", {*c.answer});
    CurlHttpClient client(
        {c.trustTestAuthority ? std::optional(TlsTestServer::caBundle()) : std::nullopt,
         "Tarvenix/test"});

    HttpRequest request = get(server, "/usage");
    request.url = c.scheme + "://" + server.host() + "/usage";
    request.timeout = c.timeout;
    HttpFailure failure = HttpFailure::aborted;
    EXPECT_FALSE(client.send(request, &failure));
    EXPECT_EQ(failure, c.failure) << describe(failure);

    if (c.requestReachesServer) {
        EXPECT_EQ(server.requests().size(), 1u);
    } else {
        // Refused before any byte of the request left: no token can leak.
        EXPECT_EQ(server.handshakes(), 0);
        EXPECT_TRUE(server.requests().empty());
    }
    if (c.scheme != "https") {
        EXPECT_EQ(server.connections(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CurlHttpClient, NoAnswer,
    ::testing::Values(
        NothingCase{.name = "server_never_answers",
                    .answer = ofKind(ScriptedResponse::Kind::neverAnswer),
                    .timeout = 300ms,
                    .failure = HttpFailure::timeout},
        NothingCase{.name = "connection_dropped_mid_answer",
                    .answer = ofKind(ScriptedResponse::Kind::dropMidAnswer)},
        NothingCase{.name = "body_over_the_limit_announced",
                    .answer = plain(200, std::string(CurlHttpClient::kMaxBodyBytes + 1, 'a')),
                    .failure = HttpFailure::tooLarge},
        NothingCase{
            .name = "body_over_the_limit_chunked",
            .answer = chunked(plain(200, std::string(CurlHttpClient::kMaxBodyBytes + 1, 'a'))),
            .failure = HttpFailure::tooLarge},
        NothingCase{.name = "untrusted_certificate",
                    .answer = std::nullopt,
                    .untrustedServer = true,
                    .requestReachesServer = false,
                    .failure = HttpFailure::tls},
        NothingCase{.name = "test_authority_not_in_the_system_store",
                    .answer = std::nullopt,
                    .trustTestAuthority = false,
                    .requestReachesServer = false,
                    .failure = HttpFailure::tls},
        NothingCase{.name = "plain_http_url",
                    .answer = std::nullopt,
                    .scheme = "http",
                    .requestReachesServer = false}),
    [](const auto& info) { return info.param.name; });

TEST(CurlHttpClient, RefusesRequestsThatCouldRewriteThemselves) {
    TlsTestServer server;
    auto client = trustingTestAuthority();
    HttpRequest lineBreakInValue = get(server, "/usage");
    lineBreakInValue.headers = {{"Authorization", "Bearer abc\r\nX-Injected: 1"}};
    HttpRequest badMethod = get(server, "/usage");
    badMethod.method = "GET /other HTTP/1.1\r\n";
    HttpRequest ftp = get(server, "/usage");
    ftp.url = "ftp://" + server.host() + "/usage";

    for (const auto& request : {lineBreakInValue, badMethod, ftp}) {
        HttpFailure failure = HttpFailure::aborted;
        EXPECT_FALSE(client.send(request, &failure));
        EXPECT_EQ(failure, HttpFailure::other);
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST(CurlHttpClient, AClosedPortIsUnreachable) {
    HttpRequest request;
    {
        TlsTestServer gone;
        request = get(gone, "/usage");
    }
    auto client = trustingTestAuthority();
    HttpFailure failure = HttpFailure::other;
    EXPECT_FALSE(client.send(request, &failure));
    EXPECT_EQ(failure, HttpFailure::unreachable) << describe(failure);
}

TEST(CurlHttpClient, AnAnswerLeavesTheFailureAlone) {
    TlsTestServer server;
    server.script("GET", "/usage", {plain(200, "ok")});
    auto client = trustingTestAuthority();
    HttpFailure failure = HttpFailure::tls;
    ASSERT_TRUE(client.send(get(server, "/usage"), &failure));
    EXPECT_EQ(failure, HttpFailure::tls);
}

TEST(HttpFailure, ExchangeStatusTextNamesTheReasonOnlyWhenNothingCame) {
    EXPECT_EQ(exchangeStatusText(401, std::nullopt), "HTTP 401");
    EXPECT_EQ(exchangeStatusText(0, HttpFailure::timeout), "HTTP 0 (tiempo agotado)");
}

TEST(CurlHttpClient, AbortEndsARequestInFlightAndRefusesLaterOnes) {
    TlsTestServer server;
    ScriptedResponse silent;
    silent.kind = ScriptedResponse::Kind::neverAnswer;
    server.script("GET", "/usage", {silent});
    auto client = trustingTestAuthority();
    HttpRequest request = get(server, "/usage");
    // Far beyond the test's own time limit: only the abort can end it.
    request.timeout = 1h;

    std::optional<HttpResponse> answer = HttpResponse{};
    HttpFailure inFlight = HttpFailure::other;
    std::atomic<bool> ended{false};
    std::thread waiting([&] {
        answer = client.send(request, &inFlight);
        ended = true;
    });
    // Bounded, so a request that never arrives fails the test instead of hanging it.
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (server.requests().empty() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(10ms);
    }
    const bool arrived = !server.requests().empty();
    const bool endedBeforeAbort = ended;
    client.abortAll();
    waiting.join();

    ASSERT_TRUE(arrived) << "the request never reached the server";
    EXPECT_FALSE(endedBeforeAbort) << "only the abort may end it";
    EXPECT_FALSE(answer);
    EXPECT_EQ(inFlight, HttpFailure::aborted);
    const int connections = server.connections();
    HttpFailure later = HttpFailure::other;
    EXPECT_FALSE(client.send(get(server, "/usage"), &later));
    EXPECT_EQ(later, HttpFailure::aborted);
    EXPECT_EQ(server.connections(), connections);
}

// A hashed certificate folder holding the test authority alone, named as the system's is.
class SystemFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::FILE* pem = std::fopen(TlsTestServer::caBundle().c_str(), "r");
        ASSERT_NE(pem, nullptr);
        X509* authority = PEM_read_X509(pem, nullptr, nullptr, nullptr);
        std::fclose(pem);
        ASSERT_NE(authority, nullptr);
        char name[16];
        std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(authority));
        X509_free(authority);
        std::filesystem::copy_file(TlsTestServer::caBundle(), folder.path() / name);
        const char* old = std::getenv("SSL_CERT_DIR");
        if (old) saved = old;
        setenv("SSL_CERT_DIR", folder.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved)
            setenv("SSL_CERT_DIR", saved->c_str(), 1);
        else
            unsetenv("SSL_CERT_DIR");
    }

    testing::TempHome folder;
    std::optional<std::string> saved;
};

TEST_F(SystemFolder, WithoutABundleTheSystemFolderIsTrustedForEveryRequest) {
    TlsTestServer server;
    server.script("GET", "/usage", {plain(200, "ok")});
    CurlHttpClient client({std::nullopt, "Tarvenix/test"});

    for (int i = 0; i < 3; ++i) {
        auto response = client.send(get(server, "/usage"));
        ASSERT_TRUE(response) << "request " << i;
        EXPECT_EQ(response->body, "ok");
    }
    EXPECT_EQ(server.handshakes(), 3);
}

TEST_F(SystemFolder, ABundleIsTrustedAloneNotTheFolderBesideIt) {
    TlsTestServer server;
    server.script("GET", "/usage", {plain(200, "ok")});
    testing::TempHome elsewhere;
    const auto other = elsewhere.path() / "other.pem";
    {
        std::FILE* out = std::fopen(other.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("not a certificate\n", out);
        std::fclose(out);
    }
    CurlHttpClient client({other, "Tarvenix/test"});

    EXPECT_FALSE(client.send(get(server, "/usage")));
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tarvenix
