#include "model/account.h"

namespace tarvenix {

namespace {

std::filesystem::path normal(const std::filesystem::path& path) {
    std::filesystem::path lexical = path.lexically_normal();
    return lexical.has_filename() ? lexical : lexical.parent_path();
}

}  // namespace

std::string accountTitle(const Account& account) {
    std::string title(Services::info(account.service).name);
    if (!account.isFirst()) title += " · " + account.name;
    return title;
}

std::string folderText(const std::filesystem::path& folder, const std::filesystem::path& home) {
    const std::filesystem::path inside = normal(folder).lexically_relative(normal(home));
    if (home.empty() || inside.empty() || *inside.begin() == "..") return folder.string();
    if (inside == ".") return "~";
    return "~/" + inside.string();
}

bool isSameFolder(const std::filesystem::path& folder, const std::filesystem::path& other) {
    return normal(folder) == normal(other);
}

bool isSameAccount(const Account& account, const Account& other) {
    return account.service == other.service && isSameFolder(account.folder, other.folder);
}

}  // namespace tarvenix
