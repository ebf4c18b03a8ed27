#include "platform/settings.h"

#include <cerrno>
#include <sys/stat.h>
#include <utility>

#include "platform/base_folders.h"
#include "platform/files.h"
#include "platform/json.h"

namespace tarvenix {

namespace fs = std::filesystem;

namespace {

// Creates the missing folders of a path, each one owner-only; folders that exist keep their mode.
bool ensureDirectory(const fs::path& directory) {
    std::error_code ec;
    if (directory.empty() || fs::is_directory(directory, ec)) return true;
    if (directory.has_parent_path() && directory.parent_path() != directory &&
        !ensureDirectory(directory.parent_path())) {
        return false;
    }
    return ::mkdir(directory.c_str(), S_IRWXU) == 0 ||
           (errno == EEXIST && fs::is_directory(directory, ec));
}

}  // namespace

Settings::Settings(fs::path file) : file_(std::move(file)) {}

fs::path Settings::defaultPath() {
    return BaseFolders::configHome(Files::homeDirectory()) / "tarvenix" / "settings.json";
}

std::optional<Settings::Version> Settings::versionOf(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return Version{static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino),
                   static_cast<std::int64_t>(status.st_size),
                   static_cast<std::int64_t>(status.st_mtim.tv_sec),
                   static_cast<std::int64_t>(status.st_mtim.tv_nsec),
                   static_cast<std::int64_t>(status.st_ctim.tv_sec),
                   static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

void Settings::remember(std::optional<Version> version,
                        std::optional<nlohmann::json> document) const {
    std::lock_guard lock(copyMutex_);
    copyVersion_ = version;
    copy_ = std::move(document);
    copyProblem_.reset();
}

bool Settings::refreshCopy() const {
    const std::optional<Version> before = versionOf(file_);
    if (!before) {
        copyProblem_.reset();
        return false;
    }
    if (before != copyVersion_) {
        auto bytes = Files::readWholeFile(file_);
        // Not kept: a file that cannot be read now may be readable at the next look.
        if (!bytes) return false;
        copy_ = Json::parseObject(*bytes);
        copyProblem_ = copy_ ? std::nullopt : settingsProblem(*bytes);
        // Kept only when the file stayed the same while it was read.
        copyVersion_ = versionOf(file_) == before ? before : std::nullopt;
    }
    return true;
}

std::optional<SettingsProblem> Settings::problem() const {
    std::lock_guard lock(copyMutex_);
    if (!refreshCopy()) return std::nullopt;
    return copyProblem_;
}

std::optional<nlohmann::json> Settings::readValue(std::string_view key) const {
    std::lock_guard lock(copyMutex_);
    if (!refreshCopy() || !copy_) return std::nullopt;
    const nlohmann::json* value = Json::member(*copy_, key);
    if (!value) return std::nullopt;
    return *value;
}

std::optional<bool> Settings::readBool(std::string_view key) const {
    auto value = readValue(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> Settings::readInt(std::string_view key) const {
    auto value = readValue(key);
    if (!value) return std::nullopt;
    return Json::int64Value(*value);
}

std::optional<double> Settings::readDouble(std::string_view key) const {
    auto value = readValue(key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<std::vector<double>> Settings::readNumbers(std::string_view key) const {
    auto value = readValue(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<double> numbers;
    for (const auto& member : *value)
        if (member.is_number()) numbers.push_back(member.get<double>());
    return numbers;
}

std::optional<std::string> Settings::readString(std::string_view key) const {
    auto value = readValue(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

bool Settings::write(std::string_view key, const nlohmann::json& value, Origin origin) {
    return change(
        key, [&](nlohmann::json& document) { document[std::string(key)] = value; }, origin);
}

bool Settings::remove(std::string_view key) {
    return change(
        key, [&](nlohmann::json& document) { document.erase(std::string(key)); }, Origin::program);
}

bool Settings::change(std::string_view key, const std::function<void(nlohmann::json&)>& edit,
                      Origin origin) {
    {
        std::lock_guard lock(writeMutex_);
        nlohmann::json document = nlohmann::json::object();
        auto bytes = Files::readWholeFile(file_);
        if (bytes) {
            if (auto parsed = Json::parseObject(*bytes)) {
                document = std::move(*parsed);
            } else if (settingsProblem(*bytes)) {
                // Someone's hand edit with a typo, most likely: replaced only for the user's own
                // choice, and kept beside even then.
                if (origin != Origin::user) return false;
                fs::path kept = file_;
                kept += ".bad";
                if (!Files::replaceAtomicallyOwnerOnly(kept, *bytes)) return false;
            }
        } else if (Files::exists(file_)) {
            // There but unreadable: overwriting it would lose what it holds.
            return false;
        }

        nlohmann::json before = document;
        edit(document);
        if (document == before) return true;

        if (!ensureDirectory(file_.parent_path())) return false;
        const std::string contents = Json::dumpPretty(document) + "\n";
        if (!Files::replaceAtomicallyOwnerOnly(file_, contents)) return false;
        // A file of another size was put there since by someone else: parsed at the next read.
        std::optional<Version> written = versionOf(file_);
        if (written && written->size != static_cast<std::int64_t>(contents.size())) {
            written.reset();
        }
        remember(written, std::move(document));
    }
    notify(key);
    return true;
}

int Settings::subscribe(Observer observer) {
    std::lock_guard lock(observersMutex_);
    int token = nextToken_++;
    observers_.emplace_back(token, std::move(observer));
    return token;
}

void Settings::unsubscribe(int token) {
    std::lock_guard lock(observersMutex_);
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void Settings::notify(std::string_view key) {
    // Called without the lock held, so an observer may read, write or subscribe.
    std::vector<std::pair<int, Observer>> current;
    {
        std::lock_guard lock(observersMutex_);
        current = observers_;
    }
    for (const auto& [token, observer] : current) observer(key);
}

}  // namespace tarvenix
