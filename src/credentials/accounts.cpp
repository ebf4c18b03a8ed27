#include "credentials/accounts.h"

#include "platform/files.h"
#include "settings/account_settings.h"

namespace tarvenix::Accounts {

std::vector<Account> firstAccounts(const ToolFolders& folders) {
    std::vector<Account> firsts;
    firsts.reserve(Services::kAll.size());
    for (const ServiceInfo& service : Services::kAll)
        firsts.push_back(
            {service.id, service.id == ServiceId::claude ? folders.claude : folders.codex, {}});
    return firsts;
}

Found find(const Platform& platform) {
    const std::vector<Account> firsts = firstAccounts(platform.folders.under(platform.home));
    AccountSettings::Read read = AccountSettings::read(platform.settings, platform.home, firsts);
    Found found{{}, std::move(read.warnings)};
    for (const Account& first : firsts) {
        found.accounts.push_back(first);
        for (const Account& other : read.accounts)
            if (other.service == first.service) found.accounts.push_back(other);
    }
    return found;
}

Platform forAccount(const Platform& platform, const Account& account) {
    Platform result = platform;
    if (account.isFirst()) return result;
    (account.service == ServiceId::claude ? result.folders.claude : result.folders.codex) =
        account.folder;
    result.firstAccount = false;
    return result;
}

std::filesystem::path folderOf(const Platform& platform, ServiceId service) {
    return service == ServiceId::claude ? platform.claudeFolder() : platform.codexFolder();
}

std::string accountKey(const Platform& platform, ServiceId service) {
    if (platform.firstAccount) return {};
    std::filesystem::path folder = folderOf(platform, service).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    return Files::resolveLinks(folder).value_or(folder).string();
}

std::string pendingKey(const Platform& platform, ServiceId service) {
    std::string key(Services::info(service).key);
    if (!platform.firstAccount) key += ":" + accountKey(platform, service);
    return key;
}

}  // namespace tarvenix::Accounts
