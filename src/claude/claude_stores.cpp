#include "claude/claude_stores.h"

#include <algorithm>

#include "credentials/accounts.h"
#include "credentials/file_session_store.h"
#include "credentials/keyring_session_store.h"
#include "credentials/lock_files.h"
#include "model/services.h"
#include "platform/files.h"
#include "platform/keyring.h"

namespace tarvenix::ClaudeStores {

namespace {

// Our own copy's member, which no version of the tool's document has.
constexpr std::string_view kOwnMarks = "tarvenix";
constexpr const char* kSucceeds = "succeeds";
// A session renewed again and again while the tool's store could not take it needs only the
// few digests a store could still hold; the list stays short.
constexpr std::size_t kMaxSucceeds = 8;
// A token is not used as it is in its last five minutes.
constexpr double kUsableMarginMillis = 300'000;

std::vector<std::string> succeedsIn(const Json::OrderedJson& creds) {
    std::vector<std::string> digests;
    const Json::OrderedJson* marks = Json::objectMember(creds, kOwnMarks);
    const Json::OrderedJson* list = marks ? Json::member(*marks, kSucceeds) : nullptr;
    if (!list || !list->is_array()) return digests;
    for (const auto& digest : *list) {
        if (digest.is_string()) digests.push_back(digest.get<std::string>());
    }
    return digests;
}

}  // namespace

std::filesystem::path credentialsFile(const std::filesystem::path& folder) {
    return folder / ".credentials.json";
}

double expiresAtMillis(const Json::OrderedJson& oauth) {
    return Json::numberMember(oauth, "expiresAt").value_or(0.0);
}

bool usableAt(const Json::OrderedJson& oauth, double nowMillis) {
    return expiresAtMillis(oauth) > nowMillis + kUsableMarginMillis;
}

std::optional<std::string> refreshTokenOf(const Json::OrderedJson& creds) {
    const Json::OrderedJson* oauth = Json::objectMember(creds, kOauthMember);
    return oauth ? Json::stringMember(*oauth, "refreshToken") : std::nullopt;
}

bool isDead(const Json::OrderedJson& creds) {
    const Json::OrderedJson* oauth = Json::objectMember(creds, kOauthMember);
    if (!oauth) return false;
    if (Json::stringMember(*oauth, "refreshToken") == "") return true;
    // An expiry of 0 beside a refresh token may still be a session worth a trade; only with
    // its access token gone too is it the tool's mark.
    return Json::numberMember(*oauth, "expiresAt") == 0.0 &&
           Json::stringMember(*oauth, "accessToken") == "";
}

std::optional<ClaudeProvider::Lineage> lineageOf(Json::OrderedJson creds,
                                                 ClaudeProvider::Source source) {
    if (!refreshTokenOf(creds)) return std::nullopt;
    Json::OrderedJson oauth = *Json::objectMember(creds, kOauthMember);
    std::vector<std::string> succeeds = succeedsIn(creds);
    return ClaudeProvider::Lineage{std::move(creds), std::move(oauth), source, std::move(succeeds)};
}

Json::OrderedJson ownCopyOf(const ClaudeProvider::Lineage& lineage) {
    Json::OrderedJson document = withoutOwnMarks(lineage.creds);
    document[std::string(kOauthMember)] = lineage.oauth;
    Json::OrderedJson digests = Json::OrderedJson::array();
    for (std::size_t i = 0; i < lineage.succeeds.size() && i < kMaxSucceeds; ++i) {
        digests.push_back(lineage.succeeds[i]);
    }
    if (!digests.empty()) document[std::string(kOwnMarks)] = {{kSucceeds, std::move(digests)}};
    return document;
}

Json::OrderedJson withoutOwnMarks(Json::OrderedJson creds) {
    if (creds.is_object()) creds.erase(std::string(kOwnMarks));
    return creds;
}

std::string ownService(const Platform& platform) {
    if (platform.firstAccount) return std::string(kOwnService);
    return std::string(kOwnService) + ":" + Accounts::accountKey(platform, ServiceId::claude);
}

std::filesystem::path lockFile(const Platform& platform) {
    const std::filesystem::path file = credentialsFile(platform.claudeFolder());
    return LockFiles::inStateFolder(platform.stateFolder(), Services::kClaude.key,
                                    Files::resolveLinks(file).value_or(file).string());
}

std::vector<Store> sessionStores(const Platform& platform) {
    using Ownership = KeyringSessionStore::Ownership;
    const std::filesystem::path lock = lockFile(platform);
    std::vector<Store> stores;
    stores.push_back(
        {ClaudeProvider::Source::toolFile,
         std::make_unique<FileSessionStore>(credentialsFile(platform.claudeFolder()), lock)});
    if (platform.firstAccount) {
        stores.push_back(
            {ClaudeProvider::Source::toolKeyring,
             std::make_unique<KeyringSessionStore>(platform.keyring, std::string(kToolService),
                                                   std::string(), Ownership::theirs, lock)});
    }
    stores.push_back(
        {ClaudeProvider::Source::ownKeyring,
         std::make_unique<KeyringSessionStore>(platform.keyring, ownService(platform),
                                               std::string(kOwnAccount), Ownership::ours, lock)});
    return stores;
}

bool sessionPresent(Keyring& keyring, const std::filesystem::path& folder) {
    return keyring.contains(serviceItem(std::string(kToolService))) ||
           Files::exists(credentialsFile(folder));
}

}  // namespace tarvenix::ClaudeStores
