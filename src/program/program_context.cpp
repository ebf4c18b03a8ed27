#include "program/program_context.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "build_config.h"
#include "claude/claude_provider.h"
#include "codex/codex_provider.h"
#include "credentials/tool_folders.h"
#include "platform/base_folders.h"
#include "platform/files.h"
#include "platform/output.h"
#include "platform/secret_service_keyring.h"
#include "program/fetch_log.h"
#include "settings/app_settings.h"
#include "settings/endpoints.h"
#include "settings/settings_keys.h"
#include "update/update_checker.h"

namespace tarvenix::Entry {

namespace {

CurlHttpClient::Options httpOptions(const Settings& settings) {
    CurlHttpClient::Options options;
    options.caBundle = AppSettings::caBundle(settings);
    options.userAgent = std::string("Tarvenix/") + Build::kVersion;
    return options;
}

// $XDG_STATE_HOME/tarvenix, or ~/.local/state/tarvenix when it is unset or not absolute.
std::filesystem::path stateFolder(const std::filesystem::path& home) {
    return BaseFolders::stateHome(home) / "tarvenix";
}

std::unique_ptr<CurlHttpClient> makeHttpClient(const CurlHttpClient::Options& options) {
    CurlHttpClient::globalInit();
    return std::make_unique<CurlHttpClient>(options);
}

std::unique_ptr<SecretServiceKeyring> makeKeyring(const Diagnostics& diagnostics,
                                                  KeyringPrompts prompts) {
    SecretServiceKeyring::Options options = SecretServiceKeyring::optionsFromEnvironment();
    // A status bar or a script waiting on us must never sit behind an unlock prompt.
    options.mayPrompt = options.mayPrompt && prompts == KeyringPrompts::whenAsked;
    diagnostics.debug(options.busAddress.empty()
                          ? "anillo de claves: no hay bus de sesión; solo se leen los archivos"
                          : "anillo de claves: se usará el Secret Service del bus de sesión");
    return std::make_unique<SecretServiceKeyring>(options);
}

// Said with every fetch while the setting stays wrong: with it no server can be trusted, and the
// fetch's own error cannot tell why.
std::optional<std::string> trustWarning(const Settings& settings,
                                        const CurlHttpClient::Options& options) {
    if (!options.caBundle) return std::nullopt;
    const auto problem = TrustStore::bundleProblem(*options.caBundle);
    if (!problem) return std::nullopt;
    return "el ajuste " + std::string(SettingsKeys::kCaBundle) + " de " + settings.path().string() +
           " apunta a " + options.caBundle->string() + ", que " + *problem +
           "; así no puedo verificar ningún servidor";
}

template <class Fetch>
ServiceUsage timedFetch(const Diagnostics& diagnostics, const std::optional<std::string>& warning,
                        std::string_view service, Fetch fetch) {
    const auto started = std::chrono::steady_clock::now();
    ServiceUsage usage = fetch();
    if (warning) usage.warnings.push_back(*warning);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    diagnostics.debug(fetchOutcomeLine(service, usage, took));
    return usage;
}

}  // namespace

std::filesystem::path historyFile(const std::filesystem::path& home) {
    return stateFolder(home) / "history.sqlite3";
}

ProgramContext::ProgramContext(const Diagnostics& diagnostics, KeyringPrompts prompts)
    : diagnostics_(diagnostics),
      settings_(Settings::defaultPath()),
      trustWarning_(trustWarning(settings_, httpOptions(settings_))),
      http_(makeHttpClient(httpOptions(settings_))),
      keyring_(makeKeyring(diagnostics, prompts)),
      prompts_(prompts),
      platform_{.http = *http_,
                .keyring = *keyring_,
                .home = Files::homeDirectory(),
                .settings = settings_,
                .clock = clock_,
                .diagnostics = diagnostics} {
    diagnostics_.debug("ajustes: " + settings_.path().string());
    // Once per run and in every mode: the defaults stand in for what a typo made unreadable.
    if (auto unreadable = AppSettings::unreadableWarning(settings_))
        writeAll(stderr, "Aviso: " + *unreadable + "\n");
    platform_.stateDir = stateFolder(platform_.home);
    // Once, at start: a desktop-started program sees only the session's variables, which is why
    // the settings can name the folders too.
    platform_.folders = resolveToolFolders(settings_, platform_.home,
                                           [](const char* name) -> std::optional<std::string> {
                                               const char* value = std::getenv(name);
                                               if (!value) return std::nullopt;
                                               return std::string(value);
                                           });
    // Kept for the life of the process: a renewed session that could not be written is used and
    // written again by the next fetch.
    platform_.pending = &pending_;
    for (const std::string& warning : accounts().warnings)
        writeAll(stderr, "Aviso: " + warning + "\n");
    history_ = std::make_unique<HistoryRecorder>(historyFile(platform_.home), settings_, clock_,
                                                 diagnostics_);
}

ProgramContext::~ProgramContext() = default;

ServiceUsage ProgramContext::fetch(const Account& account) {
    const Platform platform = Accounts::forAccount(platform_, account);
    ServiceUsage usage =
        timedFetch(diagnostics_, trustWarning_, accountTitle(account), [&platform, &account] {
            return account.service == ServiceId::claude ? ClaudeProvider::fetch(platform)
                                                        : CodexProvider::fetch(platform);
        });
    history_->take(Services::info(account.service).key, usage,
                   Accounts::accountKey(platform, account.service));
    return usage;
}

void ProgramContext::attachHistory(AccountUsage& entry) {
    history_->attach(Services::info(entry.account.service).key, entry.usage,
                     Accounts::accountKey(Accounts::forAccount(platform_, entry.account),
                                          entry.account.service));
}

std::optional<UpdateInfo> ProgramContext::checkForUpdate() {
    const Instant before = AppSettings::lastUpdateCheck(settings_);
    auto found = UpdateChecker::check(*http_, settings_, clock_);
    diagnostics_.debug(updateCheckLine(Endpoints::updateFeedURL(settings_).has_value(), found,
                                       before, AppSettings::lastUpdateCheck(settings_)));
    return found;
}

UsageStore::Dependencies ProgramContext::storeDependencies(Executor& executor) {
    return UsageStore::Dependencies{
        .accounts = [this] { return accounts().accounts; },
        .fetch = [this](const Account& account) { return fetch(account); },
        .checkUpdateIfDue =
            [this] {
                const Instant before = AppSettings::lastUpdateCheck(settings_);
                auto found = UpdateChecker::checkIfDue(*http_, settings_, clock_);
                diagnostics_.debug(updateCheckLine(Endpoints::updateFeedURL(settings_).has_value(),
                                                   found, before,
                                                   AppSettings::lastUpdateCheck(settings_)));
                return found;
            },
        .settings = settings_,
        .clock = clock_,
        .executor = executor,
        .openPromptWindow = prompts_ == KeyringPrompts::whenAsked
                                ? std::function<std::shared_ptr<void>()>(
                                      [this] { return keyring_->openPromptWindow(); })
                                : nullptr,
    };
}

}  // namespace tarvenix::Entry
