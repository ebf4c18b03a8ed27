#include "codex/codex_stores.h"

#include <system_error>

#include <openssl/evp.h>

#include "codex/codex_config.h"
#include "codex/codex_keyring_store.h"
#include "credentials/file_session_store.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace tarvenix::CodexStores {

namespace {

// The folder as the tool names it: absolute, links resolved as far as the folder exists.
std::filesystem::path canonicalFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return std::filesystem::absolute(folder, ec).lexically_normal();
    // A trailing separator would change the digest.
    return canonical.has_filename() ? canonical : canonical.parent_path();
}

}  // namespace

std::filesystem::path authFile(const std::filesystem::path& folder) { return folder / "auth.json"; }

std::string keyringKey(const std::filesystem::path& folder) {
    const std::string path = canonicalFolder(folder).string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(path.data(), path.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string key = "cli|";
    for (unsigned int i = 0; i < 8 && i < length; ++i) {
        key += kDigits[digest[i] >> 4];
        key += kDigits[digest[i] & 0xf];
    }
    return key;
}

std::vector<Source> readingOrder(const Platform& platform) {
    switch (CodexConfig::credentialsStore(platform.codexFolder())) {
        case CodexConfig::CredentialsStore::keyring:
        case CodexConfig::CredentialsStore::automatic:
            return {Source::keyring, Source::file};
        case CodexConfig::CredentialsStore::file:
            break;
    }
    return {Source::file, Source::keyring};
}

std::unique_ptr<SessionStore> storeFor(Source source, const Platform& platform) {
    if (source == Source::file) {
        return std::make_unique<FileSessionStore>(authFile(platform.codexFolder()));
    }
    return std::make_unique<CodexKeyringStore>(platform.keyring, keyringKey(platform.codexFolder()),
                                               platform.stateFolder());
}

bool sessionPresent(Keyring& keyring, const std::filesystem::path& folder) {
    return Files::exists(authFile(folder)) ||
           CodexKeyringStore::present(keyring, keyringKey(folder));
}

}  // namespace tarvenix::CodexStores
