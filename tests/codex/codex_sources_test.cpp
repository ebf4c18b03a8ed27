#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "codex/codex_provider.h"
#include "codex/codex_stores.h"
#include "credentials/tool_folders.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"
#include "platform/json.h"
#include "platform/platform.h"
#include "platform/secret_service_keyring.h"
#include "platform/settings.h"
#include "platform/settings_keys.h"
#include "support/fixed_clock.h"
#include "support/secret_tool.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix::CodexProvider {
namespace {

namespace fs = std::filesystem;
using testing::Attributes;
using testing::ScriptedResponse;

constexpr const char* kUsagePath = "/backend-api/wham/usage";
constexpr const char* kTokenPath = "/oauth/token";
constexpr const char* kService = "Codex Auth";

std::string sessionWith(const std::string& accessToken, const std::string& refreshToken) {
    Json::Json document = Json::parse(testing::fixture("codex-auth-every-type.json")).value();
    document["tokens"]["access_token"] = accessToken;
    document["tokens"]["refresh_token"] = refreshToken;
    return Json::dumpCompact(document);
}

std::string pointerToken(const std::string& key) {
    std::string escaped;
    for (char c : key) {
        if (c == '~') {
            escaped += "~0";
        } else if (c == '/') {
            escaped += "~1";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string hexOf(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xf];
    }
    return hex;
}

// The Codex tool's split layout of a document: a manifest of every node and one item per scalar,
// each holding its JSON spelling or, with `rawText`, a text as it is.
struct SplitItems {
    Json::Json manifest = Json::Json::array();
    std::vector<std::pair<std::string, std::string>> values;  // pointer, secret
};
void split(const Json::Json& value, const std::string& pointer, bool rawText, SplitItems& out) {
    const char* kind = value.is_object()    ? "object"
                       : value.is_array()   ? "array"
                       : value.is_string()  ? "string"
                       : value.is_boolean() ? "boolean"
                       : value.is_null()    ? "null"
                                            : "number";
    out.manifest.push_back({{"path", pointer}, {"kind", kind}});
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            split(member, pointer + "/" + pointerToken(key), rawText, out);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            split(value[i], pointer + "/" + std::to_string(i), rawText, out);
        }
    } else {
        out.values.emplace_back(pointer, rawText && value.is_string() ? value.get<std::string>()
                                                                      : Json::dumpCompact(value));
    }
}

std::string valueAccount(const std::string& key, const std::string& pointer) {
    return key + "|v1|value|" + (pointer.empty() ? std::string("root") : hexOf(pointer));
}

enum class Item { none, whole, wholeUnderUser, split, splitRawText };
enum class Folder {
    byDefault,            // ~/.codex
    fromVariable,         // CODEX_HOME
    settingOverVariable,  // codexHome = "~/chosen", CODEX_HOME elsewhere
    throughLink,          // CODEX_HOME names a link to the folder
};

// Items of the Codex tool in the private keyring for one folder, removed at the end.
class CodexItems {
  public:
    explicit CodexItems(std::string key) : key_(std::move(key)) {}
    ~CodexItems() {
        for (const Attributes& item : stored_) testing::secretToolClear(item);
    }
    const std::string& key() const { return key_; }

    void put(Item layout, const std::string& document) {
        const std::string userAttribute = layout == Item::wholeUnderUser ? "user" : "username";
        if (layout == Item::whole || layout == Item::wholeUnderUser) {
            store({{"service", kService}, {userAttribute, key_}, {"target", "default"}}, document);
            return;
        }
        if (layout != Item::split && layout != Item::splitRawText) return;
        SplitItems items;
        split(Json::parse(document).value(), "", layout == Item::splitRawText, items);
        store(
            {{"service", kService}, {userAttribute, key_ + "|v1|manifest"}, {"target", "default"}},
            Json::dumpCompact(items.manifest));
        for (const auto& [pointer, secret] : items.values) {
            store({{"service", kService},
                   {userAttribute, valueAccount(key_, pointer)},
                   {"target", "default"}},
                  secret);
        }
    }
    std::optional<std::string> whole() const {
        return testing::secretToolLookup({{"service", kService}, {"username", key_}});
    }
    std::optional<std::string> value(const std::string& pointer) const {
        return testing::secretToolLookup(
            {{"service", kService}, {"username", valueAccount(key_, pointer)}});
    }
    std::optional<std::string> manifest() const {
        return testing::secretToolLookup(
            {{"service", kService}, {"username", key_ + "|v1|manifest"}});
    }

  private:
    void store(const Attributes& attributes, const std::string& secret) {
        ASSERT_TRUE(testing::secretToolStore(attributes, secret, "Codex Auth"));
        stored_.push_back(attributes);
    }
    std::string key_;
    std::vector<Attributes> stored_;
};

SecretServiceKeyring::Options withoutPrompts() {
    SecretServiceKeyring::Options options = SecretServiceKeyring::optionsFromEnvironment();
    options.mayPrompt = false;
    return options;
}

// A Codex fetch against the private Secret Service, real folders and the loopback TLS server.
class CodexSourcesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { CurlHttpClient::globalInit(); }

    void SetUp() override {
        if (std::string why = testing::whyNoTestSecretService(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(settings.write(SettingsKeys::kCodexTokenHost, server.host()));
        ASSERT_TRUE(settings.write(SettingsKeys::kCodexUsageHost, server.host()));
    }

    // Arranges the folder the way the case names and resolves it as the program does.
    fs::path arrange(Folder folder) {
        std::optional<std::string> variable;
        fs::path used = home.path() / ".codex";
        switch (folder) {
            case Folder::byDefault:
                break;
            case Folder::fromVariable:
                used = home.path() / "elsewhere" / "codex";
                variable = used.string();
                break;
            case Folder::settingOverVariable:
                used = home.path() / "chosen";
                variable = (home.path() / "ignored").string();
                home.write("ignored/auth.json", sessionWith("at_IGNORED", "rt_IGNORED"));
                EXPECT_TRUE(settings.write("codexHome", "~/chosen"));
                break;
            case Folder::throughLink:
                fs::create_directories(home.path() / "real-codex");
                fs::create_symlink(home.path() / "real-codex", home.path() / "link-codex");
                used = home.path() / "link-codex";
                variable = used.string();
                break;
        }
        fs::create_directories(used);
        platform.folders = resolveToolFolders(
            settings, home.path(), [variable](const char* name) -> std::optional<std::string> {
                if (std::string(name) == "CODEX_HOME") return variable;
                return std::nullopt;
            });
        return used;
    }

    std::vector<std::string> bearersSent() const {
        std::vector<std::string> sent;
        for (const auto& request : server.requestsTo(kUsagePath)) {
            sent.push_back(request.header("Authorization").value_or(""));
        }
        return sent;
    }

    testing::TempHome home;
    testing::TlsTestServer server;
    Settings settings{home.settingsPath()};
    CurlHttpClient http{{testing::TlsTestServer::caBundle(), "Tarvenix/test"}};
    testing::FixedClock clock;
    SecretServiceKeyring keyring{withoutPrompts()};
    Platform platform{.http = http,
                      .keyring = keyring,
                      .home = home.path(),
                      .settings = settings,
                      .clock = clock};
};

struct SourceCase {
    const char* name;
    Folder folder;
    std::optional<std::string> config;  // config.toml in the folder
    bool file;                          // auth.json in the folder, token at_FILE
    Item item;                          // the keyring's session for the folder, token at_KEYRING
    std::string sent;                   // the access token used; empty: nothing was found
};
void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class CodexSources : public CodexSourcesTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(CodexSources, ReadsTheSessionWhereTheToolKeepsIt) {
    const SourceCase& c = GetParam();
    const fs::path folder = arrange(c.folder);
    if (c.config) home.write(fs::relative(folder / "config.toml", home.path()), *c.config);
    if (c.file) {
        home.write(fs::relative(folder / "auth.json", home.path()),
                   sessionWith("at_FILE", "rt_FILE"));
    }
    CodexItems items(testing::codexKeyFromShell(folder));
    items.put(c.item, sessionWith("at_KEYRING", "rt_KEYRING"));
    server.script("GET", kUsagePath,
                  {ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});

    ServiceUsage usage = fetch(platform);

    // The account key the code derives is the one the shell derives from the real path.
    EXPECT_EQ(CodexStores::keyringKey(platform.codexFolder()), items.key());
    if (c.sent.empty()) {
        EXPECT_EQ(usage.error, "No encontré credenciales de Codex en " + folder.string() +
                                   ". Ejecuta `codex login` en una terminal.");
        EXPECT_TRUE(bearersSent().empty());
        EXPECT_FALSE(CodexStores::sessionPresent(keyring, platform.codexFolder()));
        return;
    }
    EXPECT_EQ(usage.error, std::nullopt);
    EXPECT_FALSE(usage.rows.empty());
    EXPECT_EQ(bearersSent(), std::vector<std::string>{"Bearer " + c.sent});
    // The welcome window's check sees the same sources, without reading a secret.
    EXPECT_TRUE(CodexStores::sessionPresent(keyring, platform.codexFolder()));
    // Reading never creates the file the tool deleted when it moved to the keyring.
    EXPECT_EQ(fs::exists(folder / "auth.json"), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodexSources,
    ::testing::Values(
        SourceCase{"the_variable_names_the_folder", Folder::fromVariable, std::nullopt, true,
                   Item::none, "at_FILE"},
        SourceCase{"the_setting_wins_over_the_variable", Folder::settingOverVariable, std::nullopt,
                   true, Item::none, "at_FILE"},
        SourceCase{"the_keyring_item_alone", Folder::byDefault,
                   "cli_auth_credentials_store = \"keyring\"\n", false, Item::whole, "at_KEYRING"},
        SourceCase{"an_item_found_without_configuration", Folder::fromVariable, std::nullopt, false,
                   Item::whole, "at_KEYRING"},
        SourceCase{"the_older_user_attribute", Folder::byDefault,
                   "cli_auth_credentials_store = 'keyring'\n", false, Item::wholeUnderUser,
                   "at_KEYRING"},
        SourceCase{"the_split_layout", Folder::fromVariable,
                   "cli_auth_credentials_store = \"keyring\"\n", false, Item::split, "at_KEYRING"},
        SourceCase{"the_split_layout_with_plain_texts", Folder::byDefault, std::nullopt, false,
                   Item::splitRawText, "at_KEYRING"},
        SourceCase{"the_keyring_wins_when_the_configuration_selects_it", Folder::fromVariable,
                   "model = \"o4\"\ncli_auth_credentials_store = \"auto\"  # keyring first\n", true,
                   Item::whole, "at_KEYRING"},
        SourceCase{"the_file_wins_when_the_configuration_selects_it", Folder::byDefault,
                   "cli_auth_credentials_store = \"file\"\n", true, Item::whole, "at_FILE"},
        // A key inside a table is not the top-level one.
        SourceCase{"the_file_wins_without_a_top_level_choice", Folder::byDefault,
                   "[profiles.x]\ncli_auth_credentials_store = \"keyring\"\n", true, Item::split,
                   "at_FILE"},
        SourceCase{"a_folder_reached_through_a_link", Folder::throughLink,
                   "cli_auth_credentials_store = \"keyring\"\n", false, Item::whole, "at_KEYRING"},
        SourceCase{"nothing_in_a_relocated_folder", Folder::fromVariable, std::nullopt, false,
                   Item::none, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodexSourcesTest, TheDefaultFolderKeepsTheUsualMessage) {
    arrange(Folder::byDefault);
    EXPECT_EQ(fetch(platform).error,
              "No encontré credenciales de Codex. Ejecuta `codex login` en una terminal.");
}

// What a renewal leaves in the keyring: the expected document after a renewal with the fixture's
// new tokens at the fixed clock's time.
Json::Json renewedDocument() {
    Json::Json document = Json::parse(sessionWith("at_OLD", "rt_OLD")).value();
    document["tokens"]["access_token"] = "at_NEW_SECRET";
    document["tokens"]["refresh_token"] = "rt_NEW_SECRET";
    document["tokens"]["id_token"] = "id_NEW_SECRET";
    document["last_refresh"] = "2027-01-15T08:00:00.000Z";
    return document;
}

std::string layoutName(Item layout) {
    switch (layout) {
        case Item::whole:
            return "one_item";
        case Item::split:
            return "split_items";
        case Item::splitRawText:
            return "split_items_with_plain_texts";
        default:
            return "other";
    }
}
void PrintTo(Item layout, std::ostream* out) { *out << layoutName(layout); }

class CodexKeyringRenewal : public CodexSourcesTest, public ::testing::WithParamInterface<Item> {};

TEST_P(CodexKeyringRenewal, WritesTheItemBackInItsLayoutAndNeverMakesAFile) {
    const Item layout = GetParam();
    const fs::path folder = arrange(Folder::fromVariable);
    home.write(fs::relative(folder / "config.toml", home.path()),
               "cli_auth_credentials_store = \"keyring\"\n");
    CodexItems items(testing::codexKeyFromShell(folder));
    items.put(layout, sessionWith("at_OLD", "rt_OLD"));
    const std::optional<std::string> manifestBefore = items.manifest();
    server.script("GET", kUsagePath,
                  {ScriptedResponse::json(401, R"({"detail":"expired"})"),
                   ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});
    server.script("POST", kTokenPath,
                  {ScriptedResponse::json(200, testing::fixture("codex-token-ok-new.json"))});

    ServiceUsage usage = fetch(platform);

    EXPECT_EQ(usage.error, std::nullopt);
    EXPECT_TRUE(usage.warnings.empty());
    EXPECT_EQ(bearersSent(), (std::vector<std::string>{"Bearer at_OLD", "Bearer at_NEW_SECRET"}));
    ASSERT_EQ(server.requestsTo(kTokenPath).size(), 1u);
    EXPECT_NE(server.requestsTo(kTokenPath)[0].body.find("\"refresh_token\":\"rt_OLD\""),
              std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "auth.json"));

    const Json::Json expected = renewedDocument();
    if (layout == Item::whole) {
        std::optional<std::string> stored = items.whole();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->find('\n'), std::string::npos) << "compact, as the tool writes it";
        EXPECT_EQ(Json::parse(*stored), expected);
        return;
    }
    // Split: the changed values are rewritten in the spelling they had; the rest is untouched.
    const bool raw = layout == Item::splitRawText;
    auto spelt = [raw](const std::string& text) { return raw ? text : "\"" + text + "\""; };
    EXPECT_EQ(items.manifest(), manifestBefore);
    EXPECT_EQ(items.value("/tokens/access_token"), spelt("at_NEW_SECRET"));
    EXPECT_EQ(items.value("/tokens/refresh_token"), spelt("rt_NEW_SECRET"));
    EXPECT_EQ(items.value("/tokens/id_token"), spelt("id_NEW_SECRET"));
    EXPECT_EQ(items.value("/last_refresh"), spelt("2027-01-15T08:00:00.000Z"));
    EXPECT_EQ(items.value("/tokens/account_id"), spelt("00000000-0000-4000-8000-000000000000"));
    EXPECT_EQ(items.value("/ratio"), "0.25");
    EXPECT_FALSE(items.whole()) << "no single item appears beside the split ones";
}

INSTANTIATE_TEST_SUITE_P(Layouts, CodexKeyringRenewal,
                         ::testing::Values(Item::whole, Item::split, Item::splitRawText),
                         [](const auto& info) { return layoutName(info.param); });

TEST_F(CodexSourcesTest, ALoginDuringTheRenewalIsKeptInTheItem) {
    const fs::path folder = arrange(Folder::byDefault);
    home.write(".codex/config.toml", "cli_auth_credentials_store = \"auto\"\n");
    CodexItems items(testing::codexKeyFromShell(folder));
    items.put(Item::whole, sessionWith("at_OLD", "rt_OLD"));
    const std::string login = sessionWith("at_LOGIN", "rt_LOGIN");
    server.script("GET", kUsagePath,
                  {ScriptedResponse::json(401, R"({"detail":"expired"})"),
                   ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});
    // The tool logs in while the token answer is on its way.
    server.handle("POST", kTokenPath, [&](const testing::ReceivedRequest&) {
        EXPECT_TRUE(testing::secretToolStore(
            {{"service", kService}, {"username", items.key()}, {"target", "default"}}, login,
            "Codex Auth"));
        return ScriptedResponse::json(200, testing::fixture("codex-token-ok-new.json"));
    });

    ServiceUsage usage = fetch(platform);

    EXPECT_EQ(usage.error, std::nullopt);
    EXPECT_EQ(items.whole(), login);
    EXPECT_EQ(bearersSent(), (std::vector<std::string>{"Bearer at_OLD", "Bearer at_LOGIN"}));
    EXPECT_FALSE(fs::exists(folder / "auth.json"));
}

}  // namespace
}  // namespace tarvenix::CodexProvider
