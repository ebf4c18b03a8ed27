#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "claude/claude_provider.h"
#include "claude/claude_stores.h"
#include "credentials/keychain_helper.h"
#include "platform/files.h"

namespace tarvenix::ClaudeProvider {

namespace {

// JSON has no spelling for infinity or NaN (a huge `expires_in` gives one); the writer would put
// null in its place and the session would lose its expiry, so such a document is not written.
bool writableAsJson(const json::OrderedJson& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!writableAsJson(element)) return false;
        }
    }
    return true;
}

// What goes into one store: the store's own current document with only the session replaced,
// so members the store holds and the refreshed copy lacks (another tool's tokens, say) survive.
// A store whose document is not a JSON object gets the refreshed document as it is.
std::string documentFor(const std::optional<std::string>& current,
                        const json::OrderedJson& refreshedCreds,
                        const std::string& refreshedBytes) {
    const json::OrderedJson* oauth =
        json::objectMember(refreshedCreds, claude_stores::kOauthMember);
    if (!current || !oauth) return refreshedBytes;
    std::optional<json::OrderedJson> document = json::parseOrderedObject(*current);
    if (!document) return refreshedBytes;
    (*document)[std::string(claude_stores::kOauthMember)] = *oauth;
    return json::dumpCompact(*document);
}

}  // namespace

void persist(const json::OrderedJson& refreshedCreds, const Platform& platform) {
    if (!refreshedCreds.is_object() || !writableAsJson(refreshedCreds)) return;
    const std::string refreshedBytes = json::dumpCompact(refreshedCreds);
    const std::string toolService(claude_stores::kToolService);
    const std::string ownService(claude_stores::kOwnService);

    // The tool's item is only ever updated. One read gives its account and its current document
    // together; should it vanish before the write, saveVerified creates nothing.
    if (auto item = KeychainHelper::read(platform.keyring, toolService)) {
        KeychainHelper::saveVerified(platform.keyring, toolService, item->account,
                                     documentFor(item->data, refreshedCreds, refreshedBytes));
    }

    const std::filesystem::path file = claude_stores::credentialsFile(platform.home);
    if (files::exists(file)) {
        files::replaceAtomicallyOwnerOnly(
            file, documentFor(files::readWholeFile(file), refreshedCreds, refreshedBytes));
    }

    std::optional<std::string> ownCurrent;
    if (auto item = KeychainHelper::read(platform.keyring, ownService)) ownCurrent = item->data;
    KeychainHelper::upsertOwn(platform.keyring, ownService, std::string(claude_stores::kOwnAccount),
                              documentFor(ownCurrent, refreshedCreds, refreshedBytes));
}

}  // namespace tarvenix::ClaudeProvider
