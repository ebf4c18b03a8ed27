#include "codex/codex_stores.h"

#include <system_error>

#include "codex/codex_config.h"
#include "codex/codex_keyring_store.h"
#include "credentials/digest.h"
#include "credentials/file_session_store.h"
#include "credentials/lock_files.h"
#include "credentials/platform.h"
#include "model/services.h"
#include "platform/files.h"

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
    return "cli|" + sha256Hex(canonicalFolder(folder).string()).substr(0, 16);
}

std::vector<Source> readingOrder(const Platform& platform) {
    return readingOrder(platform.codexFolder());
}

std::vector<Source> readingOrder(const std::filesystem::path& folder) {
    switch (CodexConfig::credentialsStore(folder)) {
        case CodexConfig::CredentialsStore::keyring:
            return {Source::keyring};
        case CodexConfig::CredentialsStore::automatic:
            return {Source::keyring, Source::file};
        case CodexConfig::CredentialsStore::file:
            break;
    }
    return {Source::file};
}

std::unique_ptr<SessionStore> storeFor(Source source, const Platform& platform) {
    const std::filesystem::path file = authFile(platform.codexFolder());
    if (source == Source::file) {
        return std::make_unique<FileSessionStore>(file, LockFiles::besideFile(file));
    }
    return std::make_unique<CodexKeyringStore>(platform.keyring, keyringKey(platform.codexFolder()),
                                               LockFiles::besideFile(file));
}

std::filesystem::path renewalLockFile(const Platform& platform) {
    const std::filesystem::path file = authFile(platform.codexFolder());
    return LockFiles::inStateFolder(platform.stateFolder(), Services::kCodex.key,
                                    Files::resolveLinks(file).value_or(file).string());
}

bool sessionPresent(Keyring& keyring, const std::filesystem::path& folder) {
    for (Source source : readingOrder(folder)) {
        const bool present = source == Source::file
                                 ? Files::exists(authFile(folder))
                                 : CodexKeyringStore::present(keyring, keyringKey(folder));
        if (present) return true;
    }
    return false;
}

}  // namespace tarvenix::CodexStores
