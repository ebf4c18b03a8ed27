#include "credentials/account_suggestions.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <tuple>

#include "platform/files.h"

namespace tarvenix::AccountSuggestions {

namespace {

std::filesystem::path defaultFolder(ServiceId service, const std::filesystem::path& home) {
    return service == ServiceId::claude ? defaultClaudeFolder(home) : defaultCodexFolder(home);
}

// One folder however it is written, links included.
bool sameFolder(const std::filesystem::path& folder, const std::filesystem::path& other) {
    return isSameFolder(Files::resolveLinks(folder).value_or(folder),
                        Files::resolveLinks(other).value_or(other));
}

// The default folder's own name, or that name, a dash and at least one more character.
bool besideDefault(const std::string& name, const std::string& defaultName) {
    if (name == defaultName) return true;
    return name.size() > defaultName.size() + 1 && name.starts_with(defaultName) &&
           name[defaultName.size()] == '-';
}

template <class Listed>
bool isTaken(ServiceId service, const std::filesystem::path& folder, const Listed& taken) {
    return std::ranges::any_of(taken, [&](const auto& account) {
        return account.service == service && sameFolder(account.folder, folder);
    });
}

}  // namespace

std::vector<AccountSuggestion> find(const std::filesystem::path& home,
                                    const std::vector<Account>& taken,
                                    const FolderSessionCheck& holds) {
    struct Folder {
        std::filesystem::path path;
        bool link;
    };
    std::vector<Folder> folders;
    std::error_code ec;
    for (std::filesystem::directory_iterator
             entry(home, std::filesystem::directory_options::skip_permission_denied, ec),
         end;
         !ec && entry != end; entry.increment(ec)) {
        std::error_code kind;
        if (entry->is_directory(kind)) folders.push_back({entry->path(), entry->is_symlink(kind)});
    }
    // Real folders before links, so a link to a folder is not offered in its place.
    std::ranges::sort(folders, [](const Folder& a, const Folder& b) {
        return std::tie(a.link, a.path) < std::tie(b.link, b.path);
    });

    std::vector<AccountSuggestion> found;
    for (const ServiceInfo& service : Services::kAll) {
        const std::string defaultName = defaultFolder(service.id, home).filename().string();
        const std::size_t first = found.size();
        for (const Folder& folder : folders) {
            if (!besideDefault(folder.path.filename().string(), defaultName)) continue;
            if (isTaken(service.id, folder.path, taken) || isTaken(service.id, folder.path, found))
                continue;
            if (holds(service.id, folder.path)) found.push_back({service.id, folder.path});
        }
        std::sort(found.begin() + static_cast<std::ptrdiff_t>(first), found.end(),
                  [](const AccountSuggestion& a, const AccountSuggestion& b) {
                      return a.folder < b.folder;
                  });
    }
    return found;
}

std::vector<ServiceId> servicesIn(const std::filesystem::path& folder,
                                  const FolderSessionCheck& holds) {
    std::vector<ServiceId> services;
    for (const ServiceInfo& service : Services::kAll)
        if (holds(service.id, folder)) services.push_back(service.id);
    return services;
}

}  // namespace tarvenix::AccountSuggestions
