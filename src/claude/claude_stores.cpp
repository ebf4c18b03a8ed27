#include "claude/claude_stores.h"

#include "credentials/file_session_store.h"
#include "credentials/keyring_session_store.h"
#include "platform/files.h"
#include "platform/keyring.h"

namespace tarvenix::ClaudeStores {

std::filesystem::path credentialsFile(const std::filesystem::path& folder) {
    return folder / ".credentials.json";
}

double expiresAtMillis(const Json::OrderedJson& oauth) {
    return Json::numberMember(oauth, "expiresAt").value_or(0.0);
}

std::optional<std::string> refreshTokenOf(const Json::OrderedJson& creds) {
    const Json::OrderedJson* oauth = Json::objectMember(creds, kOauthMember);
    return oauth ? Json::stringMember(*oauth, "refreshToken") : std::nullopt;
}

std::optional<ClaudeProvider::Lineage> lineageOf(Json::OrderedJson creds,
                                                 ClaudeProvider::Source source) {
    if (!refreshTokenOf(creds)) return std::nullopt;
    Json::OrderedJson oauth = *Json::objectMember(creds, kOauthMember);
    return ClaudeProvider::Lineage{std::move(creds), std::move(oauth), source};
}

std::vector<Store> sessionStores(const Platform& platform) {
    using Ownership = KeyringSessionStore::Ownership;
    std::vector<Store> stores;
    stores.push_back({ClaudeProvider::Source::toolKeyring,
                      std::make_unique<KeyringSessionStore>(
                          platform.keyring, std::string(kToolService), std::string(),
                          Ownership::theirs, platform.stateFolder())});
    stores.push_back({ClaudeProvider::Source::ownKeyring,
                      std::make_unique<KeyringSessionStore>(
                          platform.keyring, std::string(kOwnService), std::string(kOwnAccount),
                          Ownership::ours, platform.stateFolder())});
    stores.push_back(
        {ClaudeProvider::Source::toolFile,
         std::make_unique<FileSessionStore>(credentialsFile(platform.claudeFolder()))});
    return stores;
}

bool sessionPresent(Keyring& keyring, const std::filesystem::path& folder) {
    return keyring.contains(std::string(kToolService)) || Files::exists(credentialsFile(folder));
}

}  // namespace tarvenix::ClaudeStores
