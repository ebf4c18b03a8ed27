#include "update/update_checker.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "fakes/fixed_clock.h"
#include "platform/http_client.h"
#include "platform/settings.h"
#include "settings/app_settings.h"
#include "settings/endpoints.h"
#include "settings/settings_keys.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

using testing::FixedClock;
using testing::ScriptedResponse;
using testing::TempHome;
using testing::TlsTestServer;

constexpr Instant kNow = 1'800'000'000.0;
constexpr Instant kOldStamp = 1'000.0;
constexpr const char* kFeedPath = "/api/version.json";

// --- Version comparison ---------------------------------------------------------------------

struct VersionCase {
    std::string name;
    std::string candidate;
    std::string base;
    bool newer;
};

void PrintTo(const VersionCase& row, std::ostream* out) { *out << row.name; }

class IsNewerTable : public ::testing::TestWithParam<VersionCase> {};

TEST_P(IsNewerTable, Compares) {
    const VersionCase& row = GetParam();
    EXPECT_EQ(UpdateChecker::isNewer(row.candidate, row.base), row.newer)
        << row.candidate << " than " << row.base;
}

INSTANTIATE_TEST_SUITE_P(
    Versions, IsNewerTable,
    ::testing::Values(
        VersionCase{"TenAfterNine", "1.2.10", "1.2.9", true},
        VersionCase{"MinorBeatsLongerPatch", "1.3", "1.2.9", true},
        VersionCase{"MissingComponentIsZero", "1.2", "1.2.0", false},
        VersionCase{"MissingComponentIsZeroTheOtherWay", "1.2.0", "1.2", false},
        VersionCase{"NumericNotTextual", "2.0", "10.0", false},
        VersionCase{"LetterPrefixCountsAsZero", "v2.0", "1.0", false},
        VersionCase{"AnythingBeatsNoVersion", "1.0.1", "0", true},
        VersionCase{"TwoEmptyTexts", "", "", false},
        VersionCase{"EqualIsNotNewer", "3.4.5", "3.4.5", false},
        VersionCase{"OlderIsNotNewer", "1.2.8", "1.2.9", false},
        VersionCase{"SuffixCountsAsZero", "1.3-beta", "1.2", false},
        VersionCase{"SuffixedBaseComponentIsZero", "1.1", "1.3-beta", true},
        VersionCase{"EmptyComponentsAreDropped", "1..3", "1.2", true},
        VersionCase{"LeadingAndTrailingDotsAddNothing", ".1.2.", "1.2", false},
        VersionCase{"PlusSignAccepted", "+2", "1", true},
        VersionCase{"NegativeComponentsCompareSigned", "1.-1", "1.0", false},
        VersionCase{"NegativeBaseIsOlder", "0", "-1", true},
        VersionCase{"SignWithoutDigitsIsZero", "-", "-1", true},
        VersionCase{"DoubleSignIsZero", "+-5", "-1", true},
        VersionCase{"SpaceInsideIsZero", "2 ", "1", false},
        VersionCase{"LargestComponent", "9223372036854775807", "9223372036854775806", true},
        VersionCase{"SmallestComponent", "-9223372036854775808", "-9223372036854775807", false},
        VersionCase{"BeyondSixtyFourBitsIsZero", "9223372036854775808", "1", false},
        VersionCase{"FarBeyondSixtyFourBitsIsZero", "99999999999999999999999.0", "1.0", false},
        VersionCase{"LaterComponentDecides", "1.2.3.4", "1.2.3", true}),
    [](const auto& info) { return info.param.name; });

// --- The download address -------------------------------------------------------------------

struct UrlCase {
    std::string name;
    std::string url;
    bool accepted;
};

void PrintTo(const UrlCase& row, std::ostream* out) { *out << row.name; }

class DownloadURLTable : public ::testing::TestWithParam<UrlCase> {};

TEST_P(DownloadURLTable, AcceptsOnlyHttpsWithAHost) {
    EXPECT_EQ(UpdateChecker::isAcceptableDownloadURL(GetParam().url), GetParam().accepted)
        << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DownloadURLTable,
    ::testing::Values(UrlCase{"PlainHttps", "https://example.org/tarvenix/1.2.dmg", true},
                      UrlCase{"HostOnly", "https://example.org", true},
                      UrlCase{"SchemeInCapitals", "HTTPS://Example.org/x", true},
                      UrlCase{"PortQueryFragment", "https://example.org:8443/a?b=c#d", true},
                      UrlCase{"IPv6Literal", "https://[2001:db8::1]:443/x", true},
                      UrlCase{"UserInfoBeforeTheHost", "https://user@example.org/", true},
                      UrlCase{"Empty", "", false},
                      UrlCase{"PlainHttp", "http://example.org/dl", false},
                      UrlCase{"LocalFile", "file:///etc/passwd", false},
                      UrlCase{"Script", "javascript:alert(1)", false},
                      UrlCase{"CustomScheme", "tarvenix://install", false},
                      UrlCase{"SchemeWithoutSlashes", "https:example.org", false},
                      UrlCase{"SchemeRelative", "//example.org/dl", false},
                      UrlCase{"NoHost", "https:///dl", false},
                      UrlCase{"NothingAfterTheScheme", "https://", false},
                      UrlCase{"OnlyUserInfo", "https://user@/dl", false},
                      UrlCase{"PortOnly", "https://:443/dl", false},
                      UrlCase{"PortNotDigits", "https://example.org:http/", false},
                      UrlCase{"UnclosedIPv6", "https://[2001:db8::1/x", false},
                      UrlCase{"SpaceInHost", "https://exa mple.org/", false},
                      UrlCase{"SpaceInPath", "https://example.org/a b", false},
                      UrlCase{"LeadingSpace", " https://example.org/", false},
                      UrlCase{"NewlineInPath", "https://example.org/a\nb", false},
                      UrlCase{"DeleteCharacter", "https://example.org/\x7f", false},
                      UrlCase{"Backslash", "https://example.org\\@evil.test/", false},
                      UrlCase{"PercentInHost", "https://exa%6Dple.org/", false}),
    [](const auto& info) { return info.param.name; });

// --- Against the feed -----------------------------------------------------------------------

// The real client, counting what it is asked to send.
class CountingClient final : public HttpClient {
  public:
    std::atomic<int> sent = 0;
    std::chrono::milliseconds lastTimeout{0};

  private:
    HttpOutcome transfer(const HttpRequest& request) override {
        ++sent;
        lastTimeout = request.timeout;
        HttpOutcome outcome;
        outcome.response = client_.send(request, &outcome.failure);
        return outcome;
    }

    CurlHttpClient client_{{TlsTestServer::caBundle(), "Tarvenix/test"}};
};

class FeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(settings.write(SettingsKeys::kUpdateFeedHost, server.host()));
        ASSERT_TRUE(AppSettings::setLastUpdateCheck(settings, kOldStamp));
    }
    void serve(int status, std::string body) {
        server.script("GET", kFeedPath, {ScriptedResponse::json(status, std::move(body))});
    }

    TlsTestServer server;
    TempHome home;
    Settings settings{home.settingsPath()};
    FixedClock clock{kNow};
    CountingClient http;
};

std::string feed(const std::string& version, const std::string& downloadURL,
                 const std::string& more = "") {
    return R"({"version":")" + version + R"(","download_url":")" + downloadURL + "\"" + more + "}";
}

struct FeedCase {
    std::string name;
    int status;
    std::string body;
    std::optional<UpdateInfo> expected;
    bool stampMoves;
};

void PrintTo(const FeedCase& row, std::ostream* out) { *out << row.name; }

class FeedTable : public FeedTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedTable, Checks) {
    const FeedCase& row = GetParam();
    serve(row.status, row.body);

    EXPECT_EQ(UpdateChecker::check(http, settings, clock), row.expected);
    EXPECT_EQ(server.requestsTo(kFeedPath).size(), 1u);
    EXPECT_EQ(AppSettings::lastUpdateCheck(settings), row.stampMoves ? kNow : kOldStamp);
}

const std::string kURL = "https://example.org/tarvenix";

INSTANTIATE_TEST_SUITE_P(
    Feeds, FeedTable,
    ::testing::Values(
        FeedCase{"NewerWithNotes", 200, feed("999.1", kURL, R"(,"release_notes":"Mejoras")"),
                 UpdateInfo{"999.1", kURL, "Mejoras"}, true},
        FeedCase{"NewerWithoutNotes", 200, feed("999.1", kURL),
                 UpdateInfo{"999.1", kURL, std::nullopt}, true},
        FeedCase{"NotesNotText", 200, feed("999.1", kURL, R"(,"release_notes":["a"])"),
                 UpdateInfo{"999.1", kURL, std::nullopt}, true},
        FeedCase{"OtherMembersIgnored", 200, feed("999.1", kURL, R"(,"sha256":"ab","size":3)"),
                 UpdateInfo{"999.1", kURL, std::nullopt}, true},
        FeedCase{"RunningVersion", 200, feed(UpdateChecker::currentVersion(), kURL), std::nullopt,
                 true},
        FeedCase{"OlderVersion", 200, feed("0.0.0.1", kURL), std::nullopt, true},
        FeedCase{"VersionNotText", 200, R"({"version":999,"download_url":"https://example.org/"})",
                 std::nullopt, false},
        FeedCase{"VersionMissing", 200, R"({"download_url":"https://example.org/"})", std::nullopt,
                 false},
        FeedCase{"DownloadURLNotText", 200,
                 R"({"version":"999.1","download_url":{"href":"https://x.org"}})", std::nullopt,
                 false},
        FeedCase{"DownloadURLMissing", 200, R"({"version":"999.1"})", std::nullopt, false},
        FeedCase{"DownloadURLLocalFile", 200, feed("999.1", "file:///etc/passwd"), std::nullopt,
                 false},
        FeedCase{"DownloadURLScript", 200, feed("999.1", "javascript:alert(1)"), std::nullopt,
                 false},
        FeedCase{"DownloadURLCustomScheme", 200, feed("999.1", "tarvenix-helper://run?x=1"),
                 std::nullopt, false},
        FeedCase{"DownloadURLPlainHttp", 200, feed("999.1", "http://example.org/tarvenix"),
                 std::nullopt, false},
        FeedCase{"DownloadURLWithoutHost", 200, feed("999.1", "https:///tarvenix"), std::nullopt,
                 false},
        FeedCase{"DownloadURLWithControlCharacter", 200,
                 feed("999.1", "https://example.org/\\u0007"), std::nullopt, false},
        FeedCase{"NotFound", 404, feed("999.1", kURL), std::nullopt, false},
        FeedCase{"ServerError", 500, feed("999.1", kURL), std::nullopt, false},
        FeedCase{"NoContentIsNotOk", 204, "", std::nullopt, false},
        FeedCase{"CreatedIsNotOk", 201, feed("999.1", kURL), std::nullopt, false},
        FeedCase{"BodyNotJson", 200, "<html>Mantenimiento</html>", std::nullopt, false},
        FeedCase{"BodyEmpty", 200, "", std::nullopt, false},
        FeedCase{"TopLevelArray", 200, "[" + feed("999.1", kURL) + "]", std::nullopt, false},
        FeedCase{"NestedTooDeep", 200, std::string(200, '[') + std::string(200, ']'), std::nullopt,
                 false}),
    [](const auto& info) { return info.param.name; });

TEST_F(FeedTest, SendsAPlainGetWithTheFeedTimeout) {
    serve(200, feed("999.1", kURL));
    ASSERT_TRUE(UpdateChecker::check(http, settings, clock));

    auto requests = server.requestsTo(kFeedPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, kFeedPath);
    EXPECT_TRUE(requests[0].body.empty());
    for (const auto& [name, value] : requests[0].headers) {
        EXPECT_TRUE(name == "Host" || name == "User-Agent" || name == "Accept")
            << "unexpected header " << name;
    }
    EXPECT_EQ(http.lastTimeout, std::chrono::seconds(15));
}

TEST_F(FeedTest, AnEmptyFeedHostSendsNothing) {
    serve(200, feed("999.1", kURL));
    ASSERT_TRUE(settings.write(SettingsKeys::kUpdateFeedHost, ""));

    EXPECT_FALSE(UpdateChecker::check(http, settings, clock));
    clock.advance(2 * UpdateChecker::kCheckIntervalSeconds);
    EXPECT_FALSE(UpdateChecker::checkIfDue(http, settings, clock));
    EXPECT_EQ(http.sent, 0);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(AppSettings::lastUpdateCheck(settings), kOldStamp);
}

TEST_F(FeedTest, AnUntrustedServerGivesNothingAndLeavesTheStamp) {
    TlsTestServer impostor(TlsTestServer::Options{true});
    impostor.script("GET", kFeedPath, {ScriptedResponse::json(200, feed("999.1", kURL))});
    ASSERT_TRUE(settings.write(SettingsKeys::kUpdateFeedHost, impostor.host()));

    EXPECT_FALSE(UpdateChecker::check(http, settings, clock));
    EXPECT_EQ(impostor.handshakes(), 0);
    EXPECT_EQ(AppSettings::lastUpdateCheck(settings), kOldStamp);
}

struct DueCase {
    std::string name;
    std::optional<double> stampAgo;  // seconds before now; absent: never written
    bool sends;
};

void PrintTo(const DueCase& row, std::ostream* out) { *out << row.name; }

class CheckIfDueTable : public FeedTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(CheckIfDueTable, AsksAtMostOnceADay) {
    const DueCase& row = GetParam();
    serve(200, feed("999.1", kURL));
    if (row.stampAgo) {
        ASSERT_TRUE(AppSettings::setLastUpdateCheck(settings, kNow - *row.stampAgo));
    } else {
        ASSERT_TRUE(settings.remove(SettingsKeys::kLastUpdateCheck));
    }

    auto result = UpdateChecker::checkIfDue(http, settings, clock);
    EXPECT_EQ(result.has_value(), row.sends);
    EXPECT_EQ(http.sent, row.sends ? 1 : 0);
    EXPECT_EQ(server.requests().size(), row.sends ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Stamps, CheckIfDueTable,
                         ::testing::Values(DueCase{"NeverChecked", std::nullopt, true},
                                           DueCase{"JustChecked", 0, false},
                                           DueCase{"ExactlyADayAgo", 86'400, false},
                                           DueCase{"JustOverADayAgo", 86'400.5, true},
                                           DueCase{"AWeekAgo", 7 * 86'400, true},
                                           DueCase{"StampInTheFutureStaysQuiet", -3'600, false},
                                           DueCase{"StampOverADayInTheFuture", -90'000, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(FeedTest, AFailingFeedStaysDueAndASuccessPostponesTheNextCheck) {
    server.script("GET", kFeedPath,
                  {ScriptedResponse::json(503, "{}"), ScriptedResponse::json(503, "{}"),
                   ScriptedResponse::json(200, feed(UpdateChecker::currentVersion(), kURL))});

    EXPECT_FALSE(UpdateChecker::checkIfDue(http, settings, clock));
    EXPECT_FALSE(UpdateChecker::checkIfDue(http, settings, clock));
    EXPECT_EQ(server.requests().size(), 2u) << "every call tries again while the feed fails";

    EXPECT_FALSE(UpdateChecker::checkIfDue(http, settings, clock));  // read: up to date
    EXPECT_EQ(AppSettings::lastUpdateCheck(settings), kNow);
    clock.advance(3'600);
    EXPECT_FALSE(UpdateChecker::checkIfDue(http, settings, clock));
    EXPECT_EQ(server.requests().size(), 3u);
}

}  // namespace
}  // namespace tarvenix
