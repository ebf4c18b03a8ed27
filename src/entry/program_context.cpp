#include "entry/program_context.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "build_config.h"
#include "claude/claude_provider.h"
#include "codex/codex_provider.h"
#include "credentials/tool_folders.h"
#include "platform/endpoints.h"
#include "platform/files.h"
#include "platform/secret_service_keyring.h"
#include "update/update_checker.h"

namespace tarvenix::Entry {

namespace {

CurlHttpClient::Options httpOptions(const Settings& settings) {
    CurlHttpClient::Options options;
    if (auto bundle = settings.readString(endpoints::kCaBundleKey); bundle && !bundle->empty()) {
        options.caBundle = *bundle;
    }
    options.userAgent = std::string("Tarvenix/") + build::kVersion;
    return options;
}

// $XDG_STATE_HOME/tarvenix, or ~/.local/state/tarvenix when it is unset or not absolute.
std::filesystem::path stateFolder(const std::filesystem::path& home) {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        return std::filesystem::path(state) / "tarvenix";
    }
    return home / ".local" / "state" / "tarvenix";
}

std::unique_ptr<HttpClient> makeHttpClient(const Settings& settings) {
    CurlHttpClient::globalInit();
    return std::make_unique<CurlHttpClient>(httpOptions(settings));
}

}  // namespace

ProgramContext::ProgramContext()
    : settings_(Settings::defaultPath()),
      http_(makeHttpClient(settings_)),
      keyring_(std::make_unique<SecretServiceKeyring>()),
      platform_{*http_, *keyring_, files::homeDirectory(), settings_, clock_} {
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
}

ProgramContext::~ProgramContext() = default;

UsageStore::Dependencies ProgramContext::storeDependencies(Executor& executor) {
    return UsageStore::Dependencies{
        .fetchClaude = [this] { return ClaudeProvider::fetch(platform_); },
        .fetchCodex = [this] { return CodexProvider::fetch(platform_); },
        .checkUpdateIfDue = [this] { return UpdateChecker::checkIfDue(*http_, settings_, clock_); },
        .settings = settings_,
        .clock = clock_,
        .executor = executor,
    };
}

}  // namespace tarvenix::Entry
