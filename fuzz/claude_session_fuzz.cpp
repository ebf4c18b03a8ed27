// The Claude Code session as the credentials file, the tool's keyring item and our own copy may
// hold it, with any token answer, driven through a whole fetch whose first usage request is
// refused so that a renewal follows. A store that was rewritten is an object holding the granted
// access token or a session another store held before (our copy written back into the tool's
// stores, or following them), keeps every member besides the session in its order, and a file
// stays owner-only with no temporary file beside it; a store that did not exist is not created,
// except our own copy, which is removed only once no tool store holds a session.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "claude/claude_provider.h"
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

constexpr std::string_view kAbsent = "(none)";
constexpr std::string_view kToolService = "Claude Code-credentials";
constexpr std::string_view kToolAccount = "alice";
constexpr std::string_view kOwnService = "Tarvenix.claude-oauth";
constexpr std::string_view kSession = "claudeAiOauth";
constexpr std::string_view kUsageBody = R"({"five_hour":{"utilization":37,"resets_at":null}})";

std::optional<std::string> present(const std::vector<std::string_view>& parts, std::size_t i) {
    if (i >= parts.size() || parts[i] == kAbsent) return std::nullopt;
    return std::string(parts[i]);
}

// The store's members besides the session, in order.
std::vector<std::pair<std::string, Json::OrderedJson>> othersOf(const Json::OrderedJson& document) {
    std::vector<std::pair<std::string, Json::OrderedJson>> others;
    for (const auto& [name, member] : document.items()) {
        if (name != kSession) others.emplace_back(name, member);
    }
    return others;
}

// What a store held before the fetch: nothing (absent, or an object without a session), a
// session, or something we cannot read.
enum class Held { nothing, session, unknown };

Held heldIn(const std::optional<std::string>& before) {
    if (!before) return Held::nothing;
    const auto document = Json::parseOrderedObject(*before);
    if (!document) return Held::unknown;
    const Json::OrderedJson* session = Json::objectMember(*document, kSession);
    return session && Json::stringMember(*session, "refreshToken") ? Held::session : Held::nothing;
}

// What a rewritten store may hold: a session with the granted access token, or a session a store
// held before (our own copy written into the tool's stores, or following them).
struct Allowed {
    std::optional<std::string> granted;
    std::vector<Json::OrderedJson> sessionsBefore;

    void add(const std::optional<std::string>& bytes) {
        const auto document = bytes ? Json::parseOrderedObject(*bytes) : std::nullopt;
        const Json::OrderedJson* session =
            document ? Json::objectMember(*document, kSession) : nullptr;
        if (session) sessionsBefore.push_back(*session);
    }
    bool admits(const Json::OrderedJson& session) const {
        if (granted && Json::stringMember(session, "accessToken") == granted) return true;
        return std::find(sessionsBefore.begin(), sessionsBefore.end(), session) !=
               sessionsBefore.end();
    }
};

// `ours`: our own copy, created when missing and replaced whole by the session it keeps.
void checkStore(const std::optional<std::string>& before, const std::optional<std::string>& after,
                const Allowed& allowed, bool ours, bool toolHeldNothing) {
    if (!before && !ours) FUZZ_REQUIRE(!after, "a missing store is not created");
    if (after == before) return;
    if (!after) {
        FUZZ_REQUIRE(ours && toolHeldNothing,
                     "only our own copy is removed, once no tool store holds a session");
        return;
    }
    const auto rewritten = Json::parseOrderedObject(*after);
    FUZZ_REQUIRE(rewritten.has_value(), "a rewritten store reads back as an object");
    const Json::OrderedJson* session = Json::objectMember(*rewritten, kSession);
    FUZZ_REQUIRE(session && allowed.admits(*session),
                 "a rewritten store holds the granted session or one a store held before");
    if (!before || ours) return;
    const auto original = Json::parseOrderedObject(*before);
    FUZZ_REQUIRE(original.has_value(), "a store that is not a JSON object is never rewritten");
    const Json::OrderedJson* held = Json::objectMember(*original, kSession);
    FUZZ_REQUIRE(held && Json::stringMember(*held, "refreshToken"),
                 "only a store that held a session is rewritten");
    FUZZ_REQUIRE(othersOf(*original) == othersOf(*rewritten),
                 "members besides the session are kept, in their order");
}

// The secret of the first item of a service.
std::optional<std::string> dataOf(testing::MemoryKeyring& keyring, std::string_view service) {
    const auto item = keyring.find(tarvenix::serviceItem(std::string(service)));
    return item ? std::optional<std::string>(item->data) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& home = fuzzing::ScratchHome::instance();
    home.clear();
    const auto parts = fuzzing::splitParts(data, size);
    const std::optional<std::string> fileBefore = present(parts, 0);
    const std::optional<std::string> toolBefore = present(parts, 1);
    const std::optional<std::string> ownBefore = present(parts, 2);
    const std::string tokenAnswer = parts.size() > 3 ? std::string(parts[3]) : std::string();

    const fs::path folder = home.path() / ".claude";
    const fs::path file = folder / ".credentials.json";
    if (fileBefore) home.write(file, *fileBefore);
    testing::MemoryKeyring keyring;
    if (toolBefore)
        keyring.add(tarvenix::serviceItem(std::string(kToolService), std::string(kToolAccount)),
                    *toolBefore);
    if (ownBefore)
        keyring.add(tarvenix::serviceItem(std::string(kOwnService), "oauth"), *ownBefore);

    fuzzing::ScriptedHttp http;
    http.answer("/api/oauth/usage", {tarvenix::HttpResponse{401, "{}"},
                                     tarvenix::HttpResponse{200, std::string(kUsageBody)}});
    http.answer("/v1/oauth/token", {tarvenix::HttpResponse{200, tokenAnswer}});
    tarvenix::Settings settings(home.path() / "config" / "tarvenix" / "settings.json");
    const testing::FixedClock clock(1'800'000'000.25);
    const tarvenix::Platform platform{.http = http,
                                      .keyring = keyring,
                                      .home = home.path(),
                                      .settings = settings,
                                      .clock = clock};

    tarvenix::ClaudeProvider::fetch(platform);

    const auto answer = Json::parseObject(tokenAnswer);
    const auto granted = answer ? Json::stringMember(*answer, "access_token") : std::nullopt;
    Allowed allowed{granted, {}};
    for (const auto& before : {fileBefore, toolBefore, ownBefore}) allowed.add(before);
    const bool toolHeldNothing =
        heldIn(fileBefore) == Held::nothing && heldIn(toolBefore) == Held::nothing;
    checkStore(fileBefore, testing::readFile(file), allowed, false, toolHeldNothing);
    checkStore(toolBefore, dataOf(keyring, kToolService), allowed, false, toolHeldNothing);
    checkStore(ownBefore, dataOf(keyring, kOwnService), allowed, true, toolHeldNothing);
    for (const auto& item : keyring.items()) {
        FUZZ_REQUIRE(item.service != kToolService || item.account == kToolAccount,
                     "the tool's item keeps its account");
    }

    for (const auto& [name, bytes] : testing::filesIn(folder)) {
        if (name == ".credentials.json" || name == ".credentials.json.lock") continue;
        FUZZ_REQUIRE(name == ".credentials.json.bad" && fileBefore && bytes == *fileBefore,
                     "no temporary file is left");
    }
    if (fileBefore) FUZZ_REQUIRE(!testing::readableByOthers(file), "the file stays owner-only");
    return 0;
}
