#include "entry/program_context.h"

#include <string>

#include "build_config.h"
#include "claude/claude_provider.h"
#include "codex/codex_provider.h"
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

std::unique_ptr<CurlHttpClient> makeHttpClient(const Settings& settings) {
    CurlHttpClient::globalInit();
    return std::make_unique<CurlHttpClient>(httpOptions(settings));
}

}  // namespace

ProgramContext::ProgramContext()
    : settings_(Settings::defaultPath()),
      http_(makeHttpClient(settings_)),
      keyring_(std::make_unique<SecretServiceKeyring>()),
      platform_{*http_, *keyring_, files::homeDirectory(), settings_, clock_} {}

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
