#include "settings/endpoints.h"

#include "build_config.h"
#include "platform/settings.h"
#include "settings/settings_keys.h"

namespace tarvenix::Endpoints {

namespace {

std::string url(std::string_view host, std::string_view path) {
    std::string result = "https://";
    result += host;
    result += path;
    return result;
}

// The configured host, or the vendor's own when the setting is missing, empty or not a text.
std::string hostOrDefault(const Settings& settings, std::string_view key,
                          std::string_view fallback) {
    auto host = settings.readString(key);
    return host && !host->empty() ? *host : std::string(fallback);
}

}  // namespace

std::string codexTokenURL(const Settings& settings) {
    return url(hostOrDefault(settings, SettingsKeys::kCodexTokenHost, "auth.openai.com"),
               "/oauth/token");
}

std::string codexUsageURL(const Settings& settings) {
    return url(hostOrDefault(settings, SettingsKeys::kCodexUsageHost, "chatgpt.com"),
               "/backend-api/wham/usage");
}

std::string claudeTokenURL(const Settings& settings) {
    return url(hostOrDefault(settings, SettingsKeys::kClaudeTokenHost, "platform.claude.com"),
               "/v1/oauth/token");
}

std::string claudeUsageURL(const Settings& settings) {
    return url(hostOrDefault(settings, SettingsKeys::kClaudeUsageHost, "api.anthropic.com"),
               "/api/oauth/usage");
}

std::optional<std::string> updateFeedURL(const Settings& settings) {
    // An explicit empty text turns the check off even when the build names a feed.
    std::string host =
        settings.readString(SettingsKeys::kUpdateFeedHost).value_or(Build::kUpdateFeedHost);
    if (host.empty()) return std::nullopt;
    return url(host, "/api/version.json");
}

}  // namespace tarvenix::Endpoints
