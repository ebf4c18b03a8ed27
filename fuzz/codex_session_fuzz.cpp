// auth.json as anyone may have left it, with any token answer, driven through a whole fetch that
// renews once. A rewritten file is an object holding the new access token, every member the
// renewal does not own is kept, no temporary file is left and the file stays owner-only. When
// the answer grants nothing, the file is untouched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codex/codex_provider.h"
#include "credentials/platform.h"
#include "fakes/fixed_clock.h"
#include "fakes/home_files.h"
#include "fakes/memory_keyring.h"
#include "platform/json.h"
#include "platform/settings.h"
#include "support/fuzz_check.h"
#include "support/input_parts.h"
#include "support/scratch_home.h"
#include "support/scripted_http.h"

namespace {

namespace fs = std::filesystem;
namespace Json = tarvenix::Json;
namespace fuzzing = tarvenix::fuzzing;
namespace testing = tarvenix::testing;

constexpr std::string_view kUsageBody =
    R"({"plan_type":"plus","rate_limit":{"primary_window":{"used_percent":12,)"
    R"("limit_window_seconds":18000,"reset_after_seconds":600}}})";

// Members of the document and of its `tokens` that a renewal writes.
bool ownedAtTop(const std::string& name) { return name == "tokens" || name == "last_refresh"; }
bool ownedInTokens(const std::string& name) {
    return name == "access_token" || name == "refresh_token" || name == "id_token";
}

void checkKept(const Json::Json& before, const Json::Json& after, bool (*owned)(const std::string&),
               const char* what) {
    for (const auto& [name, member] : before.items()) {
        if (owned(name)) continue;
        const Json::Json* kept = Json::member(after, name);
        FUZZ_REQUIRE(kept && *kept == member, what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& home = fuzzing::ScratchHome::instance();
    home.clear();
    const auto parts = fuzzing::splitParts(data, size);
    const std::string_view original = parts[0];
    const std::string_view tokenAnswer = parts.size() > 1 ? parts[1] : std::string_view();
    const fs::path folder = home.path() / ".codex";
    const fs::path file = folder / "auth.json";
    home.write(file, original);

    fuzzing::ScriptedHttp http;
    http.answer("/backend-api/wham/usage", {tarvenix::HttpResponse{401, "{}"},
                                            tarvenix::HttpResponse{200, std::string(kUsageBody)}});
    http.answer("/oauth/token", {tarvenix::HttpResponse{200, std::string(tokenAnswer)}});
    testing::MemoryKeyring keyring;
    tarvenix::Settings settings(home.path() / "config" / "tarvenix" / "settings.json");
    const testing::FixedClock clock(1'800'000'000.25);
    const tarvenix::Platform platform{.http = http,
                                      .keyring = keyring,
                                      .home = home.path(),
                                      .settings = settings,
                                      .clock = clock};

    const tarvenix::ServiceUsage usage = tarvenix::CodexProvider::fetch(platform);

    for (const auto& [name, bytes] : testing::filesIn(folder)) {
        if (name == "auth.json" || name == "auth.json.lock") continue;
        FUZZ_REQUIRE(name == "auth.json.bad" && bytes == original, "no temporary file is left");
    }
    const std::string after = testing::readFile(file).value_or("");
    FUZZ_REQUIRE(!testing::readableByOthers(file), "the session file stays owner-only");

    const auto answer = Json::parseObject(tokenAnswer);
    const auto granted = answer ? Json::stringMember(*answer, "access_token") : std::nullopt;
    if (!granted) {
        FUZZ_REQUIRE(after == original, "a renewal that grants nothing writes nothing");
        return 0;
    }
    if (after == original) return 0;

    const auto before = Json::parseObject(original);
    const auto rewritten = Json::parseObject(after);
    FUZZ_REQUIRE(before.has_value(), "only a document that was read is rewritten");
    FUZZ_REQUIRE(rewritten.has_value(), "the rewritten file reads back as an object");
    checkKept(*before, *rewritten, ownedAtTop, "members the renewal does not own are kept");
    const Json::Json* tokensBefore = Json::objectMember(*before, "tokens");
    const Json::Json* tokensAfter = Json::objectMember(*rewritten, "tokens");
    FUZZ_REQUIRE(tokensBefore && tokensAfter, "the tokens stay an object");
    checkKept(*tokensBefore, *tokensAfter, ownedInTokens, "token members not renewed are kept");
    FUZZ_REQUIRE(Json::stringMember(*tokensAfter, "access_token") == granted,
                 "the file holds the granted access token");
    FUZZ_REQUIRE(!usage.error && usage.rows.size() == 1, "a renewed session gives the rows");
    return 0;
}
