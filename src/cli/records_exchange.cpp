#include "cli/records_exchange.h"

#include <nlohmann/json.hpp>

namespace tarvenix::Entry {

namespace {

using nlohmann::json;

template <class T>
json optional(const std::optional<T>& value) {
    return value ? json(*value) : json();
}

json encode(const ServiceUsage& usage) {
    json rows = json::array();
    for (const LimitRow& row : usage.rows)
        rows.push_back({{"id", row.id},
                        {"title", row.title},
                        {"usedPercent", row.usedPercent},
                        {"resetsAt", optional(row.resetsAt)},
                        {"detail", optional(row.detail)}});
    return {{"planBadge", optional(usage.planBadge)},
            {"rows", std::move(rows)},
            {"error", optional(usage.error)},
            {"updatedAt", optional(usage.updatedAt)},
            {"warnings", usage.warnings},
            {"stale", usage.stale}};
}

// A member that is absent or null reads as nothing; one of another type fails the whole answer.
template <class T>
bool read(const json& object, const char* key, std::optional<T>& out) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!found->is_string()) return false;
    } else {
        if (!found->is_number()) return false;
    }
    out = found->get<T>();
    return true;
}

std::optional<ServiceUsage> decode(const json& object) {
    if (!object.is_object()) return std::nullopt;
    ServiceUsage usage;
    if (!read(object, "planBadge", usage.planBadge) || !read(object, "error", usage.error) ||
        !read(object, "updatedAt", usage.updatedAt))
        return std::nullopt;
    if (const auto stale = object.find("stale"); stale != object.end()) {
        if (!stale->is_boolean()) return std::nullopt;
        usage.stale = stale->get<bool>();
    }
    const auto rows = object.find("rows");
    if (rows == object.end() || !rows->is_array()) return std::nullopt;
    for (const json& entry : *rows) {
        if (!entry.is_object()) return std::nullopt;
        LimitRow row;
        std::optional<std::string> id, title;
        std::optional<double> used;
        if (!read(entry, "id", id) || !read(entry, "title", title) ||
            !read(entry, "usedPercent", used) || !read(entry, "resetsAt", row.resetsAt) ||
            !read(entry, "detail", row.detail) || !id || !title || !used)
            return std::nullopt;
        row.id = *id;
        row.title = *title;
        row.usedPercent = *used;
        usage.rows.push_back(std::move(row));
    }
    if (const auto warnings = object.find("warnings"); warnings != object.end()) {
        if (!warnings->is_array()) return std::nullopt;
        for (const json& warning : *warnings) {
            if (!warning.is_string()) return std::nullopt;
            usage.warnings.push_back(warning.get<std::string>());
        }
    }
    return usage;
}

}  // namespace

std::string encodeRecords(const std::vector<AccountUsage>& accounts) {
    json list = json::array();
    for (const AccountUsage& entry : accounts) {
        list.push_back({{"service", std::string(Services::info(entry.account.service).key)},
                        {"folder", entry.account.folder.string()},
                        {"name", entry.account.name},
                        {"usage", encode(entry.usage)}});
    }
    const json document = {{"accounts", std::move(list)}};
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::vector<AccountUsage>> decodeRecords(std::string_view answer) {
    const json document = json::parse(answer, nullptr, false);
    if (!document.is_object()) return std::nullopt;
    const auto list = document.find("accounts");
    if (list == document.end() || !list->is_array()) return std::nullopt;
    std::vector<AccountUsage> accounts;
    for (const json& entry : *list) {
        if (!entry.is_object()) return std::nullopt;
        std::optional<std::string> service, folder, name;
        if (!read(entry, "service", service) || !read(entry, "folder", folder) ||
            !read(entry, "name", name) || !service || !folder || !name)
            return std::nullopt;
        const std::optional<ServiceId> id = Services::fromKey(*service);
        const auto usage = entry.find("usage");
        std::optional<ServiceUsage> decoded =
            usage == entry.end() ? std::nullopt : decode(*usage);
        if (!id || !decoded) return std::nullopt;
        accounts.push_back({Account{*id, *folder, *name}, std::move(*decoded)});
    }
    return accounts;
}

}  // namespace tarvenix::Entry
