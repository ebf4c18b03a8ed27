#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/settings_problem.h"

namespace tarvenix {

// The settings file: one JSON object. Every read looks at the file, so a change made by another
// process or by hand is seen at the next read; the file is parsed again only when its identity,
// size, modification time or change time has changed, and a write of our own updates the parsed
// copy. Thread-safe.
class Settings {
  public:
    using Observer = std::function<void(std::string_view key)>;
    // Who asks for a write: only a choice the user made in the settings window may replace a
    // file that does not read as settings (a hand edit with a typo, say).
    enum class Origin { program, user };

    explicit Settings(std::filesystem::path file);

    // $XDG_CONFIG_HOME/tarvenix/settings.json, or ~/.config/tarvenix/settings.json.
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return file_; }

    // Absent for a missing key, a value of another JSON type, or a file that is not an object.
    std::optional<bool> readBool(std::string_view key) const;
    std::optional<std::int64_t> readInt(std::string_view key) const;  // integers only, 64-bit
    std::optional<double> readDouble(std::string_view key) const;     // any number
    std::optional<std::string> readString(std::string_view key) const;
    // The numbers of an array, skipping members that are not numbers.
    std::optional<std::vector<double>> readNumbers(std::string_view key) const;
    // The value as it is stored, for settings with a shape of their own (a list of objects).
    std::optional<nlohmann::json> readJson(std::string_view key) const { return readValue(key); }

    // Why the file as it is now does not read as settings; nothing when it does or is missing.
    std::optional<SettingsProblem> problem() const;

    // Atomic; creates the folder; keeps every other key. A file that is not a JSON object is
    // left alone and the write fails, unless the user asked for it: then the file is kept beside
    // as settings.json.bad before it is overwritten. Observers hear of a success.
    bool write(std::string_view key, const nlohmann::json& value, Origin origin = Origin::program);
    bool remove(std::string_view key);

    // Observers are called on the writing thread, after the file has changed.
    int subscribe(Observer observer);
    void unsubscribe(int token);

  private:
    // What tells one version of the file from another.
    struct Version {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        // An edit in place that keeps the size and sets the modification time back still moves
        // the change time.
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        bool operator==(const Version&) const = default;
    };

    static std::optional<Version> versionOf(const std::filesystem::path& file);
    // Parses the file again when its version moved; called with copyMutex_ held. False when the
    // file is missing or unreadable.
    bool refreshCopy() const;
    std::optional<nlohmann::json> readValue(std::string_view key) const;
    void remember(std::optional<Version> version, std::optional<nlohmann::json> document) const;
    bool change(std::string_view key, const std::function<void(nlohmann::json&)>& edit,
                Origin origin);
    void notify(std::string_view key);

    std::filesystem::path file_;
    mutable std::mutex writeMutex_;
    // The last parsed copy and the version it came from; no document: not a JSON object.
    mutable std::mutex copyMutex_;
    mutable std::optional<Version> copyVersion_;
    mutable std::optional<nlohmann::json> copy_;
    mutable std::optional<SettingsProblem> copyProblem_;
    std::mutex observersMutex_;
    std::vector<std::pair<int, Observer>> observers_;
    int nextToken_ = 1;
};

}  // namespace tarvenix
