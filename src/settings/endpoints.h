#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvenix {
class Settings;
}

namespace tarvenix::Endpoints {

std::string codexTokenURL(const Settings& settings);   // /oauth/token
std::string codexUsageURL(const Settings& settings);   // /backend-api/wham/usage
std::string claudeTokenURL(const Settings& settings);  // /v1/oauth/token
std::string claudeUsageURL(const Settings& settings);  // /api/oauth/usage
// Nothing when the feed host is empty: then no update check is ever sent.
std::optional<std::string> updateFeedURL(const Settings& settings);  // /api/version.json

}  // namespace tarvenix::Endpoints
