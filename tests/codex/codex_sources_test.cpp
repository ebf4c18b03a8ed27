#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "codex/codex_provider.h"
#include "codex/codex_stores.h"
#include "credentials/platform.h"
#include "credentials/tool_folders.h"
#include "fakes/fixed_clock.h"
#include "platform/http_client.h"
#include "platform/json.h"
#include "platform/secret_service_keyring.h"
#include "platform/settings.h"
#include "settings/endpoints.h"
#include "settings/settings_keys.h"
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

enum class Item { none, whole };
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

    // The item as the tool writes it: its attributes and its compact document.
    void put(Item layout, const std::string& document) {
        if (layout != Item::whole) return;
        store({{"service", kService},
               {"username", key_},
               {"target", "default"},
               {"application", "rust-keyring"}},
              document);
    }
    std::optional<std::string> whole() const {
        return testing::secretToolLookup({{"service", kService}, {"username", key_}});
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
        SourceCase{"the_keyring_item_in_single_quotes", Folder::byDefault,
                   "cli_auth_credentials_store = 'keyring'\n", false, Item::whole, "at_KEYRING"},
        // The tool reads only the store its configuration names: a leftover of the other one
        // is not a session (a switch from one store to the other).
        SourceCase{"an_item_without_configuration_is_left_over", Folder::fromVariable, std::nullopt,
                   false, Item::whole, ""},
        SourceCase{"a_file_beside_the_keyring_store_is_left_over", Folder::fromVariable,
                   "cli_auth_credentials_store = \"keyring\"\n", true, Item::none, ""},
        SourceCase{"automatic_falls_back_to_the_file", Folder::byDefault,
                   "cli_auth_credentials_store = \"auto\"\n", true, Item::none, "at_FILE"},
        SourceCase{"the_keyring_wins_when_the_configuration_selects_it", Folder::fromVariable,
                   "model = \"o4\"\ncli_auth_credentials_store = \"auto\"  # keyring first\n", true,
                   Item::whole, "at_KEYRING"},
        SourceCase{"the_file_wins_when_the_configuration_selects_it", Folder::byDefault,
                   "cli_auth_credentials_store = \"file\"\n", true, Item::whole, "at_FILE"},
        // A key inside a table is not the top-level one.
        SourceCase{"the_file_wins_without_a_top_level_choice", Folder::byDefault,
                   "[profiles.x]\ncli_auth_credentials_store = \"keyring\"\n", true, Item::whole,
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

TEST_F(CodexSourcesTest, ARenewalWritesTheItemBackAndNeverMakesAFile) {
    const fs::path folder = arrange(Folder::fromVariable);
    home.write(fs::relative(folder / "config.toml", home.path()),
               "cli_auth_credentials_store = \"keyring\"\n");
    CodexItems items(testing::codexKeyFromShell(folder));
    items.put(Item::whole, sessionWith("at_OLD", "rt_OLD"));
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

    std::optional<std::string> stored = items.whole();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find('\n'), std::string::npos) << "compact, as the tool writes it";
    EXPECT_EQ(Json::parse(*stored), renewedDocument());
    // The tool's own lock beside auth.json guards the item too.
    EXPECT_TRUE(fs::exists(folder / "auth.json.lock"));
}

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
