#include "update/update_checker.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "build_config.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/json.h"
#include "platform/settings.h"
#include "settings/app_settings.h"
#include "settings/endpoints.h"

namespace tarvenix::UpdateChecker {

namespace {

// A whole component: optional sign, then digits only, within 64 bits; anything else is 0.
std::int64_t componentValue(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return 0;
    // Parsing the sign along with the digits keeps the most negative value in range.
    std::string_view parsed = negative ? text : digits;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    if (error != std::errc{} || end != parsed.data() + parsed.size()) return 0;
    return value;
}

std::vector<std::int64_t> components(std::string_view version) {
    std::vector<std::int64_t> values;
    while (true) {
        auto dot = version.find('.');
        std::string_view part = version.substr(0, dot);
        if (!part.empty()) values.push_back(componentValue(part));
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return values;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool isHostCharacter(char c) {
    auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || u >= 0x80;
}

bool isDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// host, [IPv6] or either with :port.
bool isAcceptableHostAndPort(std::string_view hostPort) {
    std::string_view host = hostPort;
    std::string_view port;
    if (!hostPort.empty() && hostPort.front() == '[') {
        auto close = hostPort.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        for (char c : hostPort.substr(1, close - 1)) {
            bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex && c != ':' && c != '.') return false;
        }
        std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
        return rest.empty() || isDigits(rest.substr(1));
    }
    if (auto colon = hostPort.rfind(':'); colon != std::string_view::npos) {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
    }
    if (host.empty() || !isDigits(port)) return false;
    for (char c : host) {
        if (!isHostCharacter(c)) return false;
    }
    return true;
}

}  // namespace

bool isNewer(std::string_view candidate, std::string_view base) {
    std::vector<std::int64_t> a = components(candidate);
    std::vector<std::int64_t> b = components(base);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        std::int64_t x = i < a.size() ? a[i] : 0;
        std::int64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

std::string currentVersion() {
    std::string version = Build::kVersion;
    return version.empty() ? "0" : version;
}

bool isAcceptableDownloadURL(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (!startsWithIgnoringCase(url, kScheme)) return false;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '\\') return false;
    }
    std::string_view rest = url.substr(kScheme.size());
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    return isAcceptableHostAndPort(authority);
}

std::optional<UpdateInfo> parseFeed(std::string_view body) {
    auto feed = Json::parseObject(body);
    if (!feed) return std::nullopt;
    auto version = Json::stringMember(*feed, "version");
    auto downloadURL = Json::stringMember(*feed, "download_url");
    if (!version || !downloadURL || !isAcceptableDownloadURL(*downloadURL)) return std::nullopt;
    return UpdateInfo{*version, *downloadURL, Json::stringMember(*feed, "release_notes")};
}

std::optional<UpdateInfo> check(HttpClient& http, Settings& settings, const Clock& clock) {
    auto url = Endpoints::updateFeedURL(settings);
    if (!url) return std::nullopt;

    HttpRequest request;
    request.method = "GET";
    request.url = *url;
    request.timeout = kTimeout;
    auto response = http.send(request);
    if (!response || response->status != 200) return std::nullopt;

    auto info = parseFeed(response->body);
    if (!info) return std::nullopt;
    AppSettings::setLastUpdateCheck(settings, clock.now());
    if (!isNewer(info->version, currentVersion())) return std::nullopt;
    return info;
}

std::optional<UpdateInfo> checkIfDue(HttpClient& http, Settings& settings, const Clock& clock) {
    if (clock.now() - AppSettings::lastUpdateCheck(settings) <= kCheckIntervalSeconds)
        return std::nullopt;
    return check(http, settings, clock);
}

}  // namespace tarvenix::UpdateChecker
