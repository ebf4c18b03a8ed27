#include "settings/account_settings.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model/number_text.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "settings/app_settings.h"
#include "settings/settings_keys.h"

namespace tarvenix::AccountSettings {

namespace {

using nlohmann::json;

constexpr Settings::Origin kUser = Settings::Origin::user;

std::size_t characters(std::string_view text) {
    // UTF-8 continuation bytes are 10xxxxxx; every other byte starts a character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::optional<std::string> stringAt(const json& entry, const char* member) {
    const auto found = entry.find(member);
    if (found == entry.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// One folder whichever way it is written, links included.
bool sameFolder(const std::filesystem::path& folder, const std::filesystem::path& other) {
    return isSameFolder(Files::resolveLinks(folder).value_or(folder),
                        Files::resolveLinks(other).value_or(other));
}

bool sameAccount(const Account& one, const Account& other) {
    return one.service == other.service && sameFolder(one.folder, other.folder);
}

std::string ignored(std::size_t position, const std::string& why) {
    return "la cuenta " + NumberText::decimal(position) + " del ajuste " +
           std::string(SettingsKeys::kAccounts) + " " + why + "; no la uso.";
}

// The entry as an account, or why it is not one.
struct Parsed {
    std::optional<Account> account;
    std::string problem;
};

Parsed parse(const json& entry, const std::filesystem::path& home) {
    if (!entry.is_object()) return {std::nullopt, "no es un objeto"};
    const std::optional<std::string> service = stringAt(entry, "service");
    const std::optional<ServiceId> id = service ? Services::fromKey(*service) : std::nullopt;
    if (!id) {
        return {std::nullopt,
                service ? "nombra un servicio desconocido (" + *service + "; valen claude y codex)"
                        : "no dice su servicio (claude o codex)"};
    }
    const std::optional<std::string> folder = stringAt(entry, "folder");
    if (!folder || folder->empty()) return {std::nullopt, "no dice su carpeta"};
    const std::filesystem::path path = AppSettings::folderFromSetting(*folder, home);
    if (!path.is_absolute()) {
        return {std::nullopt,
                "tiene una carpeta relativa (" + *folder + "); escríbela desde / o desde ~/"};
    }
    std::string name = stringAt(entry, "name").value_or("");
    if (characters(name) > kMaxNameLength) {
        return {std::nullopt,
                "tiene un nombre de más de " + NumberText::decimal(kMaxNameLength) + " caracteres"};
    }
    if (name.empty()) name = defaultName(path);
    return {Account{*id, path, name}, {}};
}

json listOf(const Settings& settings) {
    std::optional<json> stored = settings.readJson(SettingsKeys::kAccounts);
    return stored && stored->is_array() ? *stored : json::array();
}

bool names(const json& entry, const Account& account, const std::filesystem::path& home) {
    if (!entry.is_object()) return false;
    const std::optional<std::string> service = stringAt(entry, "service");
    const std::optional<std::string> folder = stringAt(entry, "folder");
    return service && Services::fromKey(*service) == account.service && folder &&
           !folder->empty() &&
           sameFolder(AppSettings::folderFromSetting(*folder, home), account.folder);
}

void setName(json& entry, const std::filesystem::path& folder, const std::string& name) {
    if (name.empty() || name == defaultName(folder)) {
        entry.erase("name");
    } else {
        entry["name"] = name;
    }
}

}  // namespace

std::string defaultName(const std::filesystem::path& folder) {
    const std::filesystem::path lexical = folder.lexically_normal();
    return (lexical.has_filename() ? lexical : lexical.parent_path()).filename().string();
}

Read read(const Settings& settings, const std::filesystem::path& home,
          const std::vector<Account>& firsts) {
    Read result;
    const std::optional<json> stored = settings.readJson(SettingsKeys::kAccounts);
    if (!stored) return result;
    if (!stored->is_array()) {
        result.warnings.push_back("el ajuste " + std::string(SettingsKeys::kAccounts) + " de " +
                                  settings.path().string() +
                                  " no es una lista; no añado ninguna cuenta.");
        return result;
    }
    std::size_t position = 0;
    for (const json& entry : *stored) {
        ++position;
        Parsed parsed = parse(entry, home);
        if (!parsed.account) {
            result.warnings.push_back(ignored(position, parsed.problem));
            continue;
        }
        auto repeats = [&](const Account& other) { return sameAccount(other, *parsed.account); };
        if (std::any_of(firsts.begin(), firsts.end(), repeats) ||
            std::any_of(result.accounts.begin(), result.accounts.end(), repeats)) {
            continue;
        }
        result.accounts.push_back(std::move(*parsed.account));
    }
    return result;
}

bool add(Settings& settings, const std::filesystem::path& home, const Account& account) {
    json list = listOf(settings);
    json entry = {{"service", std::string(Services::info(account.service).key)},
                  {"folder", folderText(account.folder, home)}};
    setName(entry, account.folder, account.name);
    list.push_back(std::move(entry));
    return settings.write(SettingsKeys::kAccounts, list, kUser);
}

bool rename(Settings& settings, const std::filesystem::path& home, const Account& account,
            const std::string& name) {
    json list = listOf(settings);
    for (json& entry : list) {
        if (names(entry, account, home)) setName(entry, account.folder, name);
    }
    return settings.write(SettingsKeys::kAccounts, list, kUser);
}

bool remove(Settings& settings, const std::filesystem::path& home, const Account& account) {
    json list = listOf(settings);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const json& entry) { return names(entry, account, home); }),
               list.end());
    return settings.write(SettingsKeys::kAccounts, list, kUser);
}

}  // namespace tarvenix::AccountSettings
