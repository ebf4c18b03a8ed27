// The settings file as anyone may have left it, read and then written. Every read agrees with
// the document, and a problem is told exactly when it is not one; a write of the program's leaves
// such a file alone, while the user's keeps it beside as an identical .bad copy; every write
// keeps every other member, leaves no temporary file and nothing readable by others.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fakes/home_files.h"
#include "platform/json.h"
#include "platform/settings.h"
#include "platform/settings_problem.h"
#include "settings/account_settings.h"
#include "settings/app_settings.h"
#include "support/fuzz_check.h"
#include "support/input_parts.h"
#include "support/scratch_home.h"

namespace {

namespace fs = std::filesystem;
namespace Json = tarvenix::Json;
namespace fuzzing = tarvenix::fuzzing;
namespace testing = tarvenix::testing;

constexpr std::string_view kKeys[] = {"refreshIntervalMinutes", "showClaude", "menuBarStyle",
                                      "lastUpdateCheck",        "caBundle",   "unknownKey"};

// Each entry of `accounts` is one account or one warning at most, and every account read is
// usable: an absolute folder, a name of at most forty characters, no folder of its service twice.
void checkAccounts(const tarvenix::Settings& settings, const std::optional<Json::Json>& document) {
    namespace AccountSettings = tarvenix::AccountSettings;
    const fs::path home = "/home/fuzz";
    const AccountSettings::Read read = AccountSettings::read(settings, home);
    const Json::Json* list = document ? Json::member(*document, "accounts") : nullptr;
    const std::size_t entries = !list ? 0 : list->is_array() ? list->size() : 1;
    FUZZ_REQUIRE(read.accounts.size() + read.warnings.size() <= entries,
                 "one account or one warning per entry at most");
    for (std::size_t i = 0; i < read.accounts.size(); ++i) {
        const tarvenix::Account& account = read.accounts[i];
        FUZZ_REQUIRE(account.folder.is_absolute(), "an account's folder is absolute");
        FUZZ_REQUIRE(!account.isFirst(), "an account of the setting has a name");
        std::size_t characters = 0;
        for (char c : account.name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        FUZZ_REQUIRE(characters <= AccountSettings::kMaxNameLength, "a name is short enough");
        for (std::size_t j = 0; j < i; ++j)
            FUZZ_REQUIRE(!tarvenix::isSameAccount(account, read.accounts[j]),
                         "a folder counts once");
    }
}

void checkReads(const tarvenix::Settings& settings, const std::optional<Json::Json>& document) {
    for (std::string_view key : kKeys) {
        const Json::Json* value = document ? Json::member(*document, key) : nullptr;
        const auto asBool = settings.readBool(key);
        FUZZ_REQUIRE(asBool.has_value() == (value && value->is_boolean()), "readBool agrees");
        const auto asString = settings.readString(key);
        FUZZ_REQUIRE(asString.has_value() == (value && value->is_string()), "readString agrees");
        FUZZ_REQUIRE(!asString || *asString == value->get<std::string>(), "the text is the file's");
        const auto asDouble = settings.readDouble(key);
        FUZZ_REQUIRE(asDouble.has_value() == (value && value->is_number()), "readDouble agrees");
        const auto asInt = settings.readInt(key);
        FUZZ_REQUIRE(!asInt || (value && (value->is_number_integer())), "readInt reads integers");
    }
    checkAccounts(settings, document);
    const auto minutes = tarvenix::AppSettings::refreshIntervalMinutes(settings);
    FUZZ_REQUIRE(minutes >= 1 && minutes <= tarvenix::AppSettings::kMaxRefreshIntervalMinutes,
                 "the refresh interval stays in its range");
}

// Everything in the folder besides the settings file, its .bad copy and a lock beside it is a
// stray temporary file.
void checkFolder(const fs::path& folder, std::string_view original, bool keptAsBad) {
    for (const auto& [name, bytes] : testing::filesIn(folder)) {
        if (name == "settings.json" || name == "settings.json.lock") continue;
        FUZZ_REQUIRE(name == "settings.json.bad", "no temporary file is left");
        FUZZ_REQUIRE(keptAsBad, "only a file that is not an object is kept aside");
        FUZZ_REQUIRE(bytes == original, "the .bad copy is identical to the file");
    }
    if (keptAsBad) {
        FUZZ_REQUIRE(testing::readFile(folder / "settings.json.bad").has_value(),
                     "a file that is not an object is kept aside");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& home = fuzzing::ScratchHome::instance();
    home.clear();
    const auto parts = fuzzing::splitParts(data, size);
    const std::string_view original = parts[0];
    const fs::path folder = home.path() / "config" / "tarvenix";
    home.write(folder / "settings.json", original);

    tarvenix::Settings settings(folder / "settings.json");
    const auto document = Json::parseObject(original);
    checkReads(settings, document);

    // The value written: the second part when it is JSON, else a number.
    std::string_view key = kKeys[parts.size() > 2 ? parts[2].size() % std::size(kKeys) : 1];
    Json::Json value = parts.size() > 1
                           ? Json::parse(parts[1]).value_or(Json::Json(parts[1].size()))
                           : Json::Json(false);
    const auto problem = settings.problem();
    FUZZ_REQUIRE(problem.has_value() == tarvenix::settingsProblem(original).has_value(),
                 "the file's problem is the bytes' problem");
    FUZZ_REQUIRE(!problem || !document, "a file that reads as settings has no problem");
    FUZZ_REQUIRE(problem || document || original.find_first_not_of(" \t\r\n") == std::string::npos,
                 "a file that is no object has a problem unless it is blank");
    if (problem) {
        FUZZ_REQUIRE(!settings.write(key, value), "the program never replaces it");
        FUZZ_REQUIRE(testing::readFile(folder / "settings.json") == std::string(original),
                     "the file is left as it was");
        checkFolder(folder, original, false);
    }
    FUZZ_REQUIRE(settings.write(key, value, tarvenix::Settings::Origin::user),
                 "a write to a private folder succeeds");

    const auto written =
        Json::parseObject(testing::readFile(folder / "settings.json").value_or(""));
    FUZZ_REQUIRE(written.has_value(), "the written file is an object");
    FUZZ_REQUIRE(!testing::readableByOthers(folder / "settings.json"), "the file is owner-only");
    const Json::Json* stored = Json::member(*written, key);
    FUZZ_REQUIRE(stored && *stored == value, "the value written is stored");
    if (document) {
        for (const auto& [name, member] : document->items()) {
            if (name == key) continue;
            const Json::Json* kept = Json::member(*written, name);
            FUZZ_REQUIRE(kept && *kept == member, "every other member is kept");
        }
        FUZZ_REQUIRE(written->size() == document->size() + (Json::member(*document, key) ? 0 : 1),
                     "nothing is added but the key");
    }
    const bool keptAsBad = problem.has_value();
    checkFolder(folder, original, keptAsBad);
    checkReads(settings, written);

    FUZZ_REQUIRE(!settings.problem(), "a file we wrote has no problem");
    FUZZ_REQUIRE(settings.remove(key), "a removal from a private folder succeeds");
    const auto removed =
        Json::parseObject(testing::readFile(folder / "settings.json").value_or(""));
    FUZZ_REQUIRE(removed && !Json::member(*removed, key), "a removed key is gone");
    FUZZ_REQUIRE(removed->size() + 1 == written->size(), "a removal keeps the other members");
    checkFolder(folder, original, keptAsBad);
    return 0;
}
