#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "update/update_info.h"

namespace tarvenix {
class Clock;
class HttpClient;
class Settings;
}  // namespace tarvenix

// Asks the version feed whether a newer Tarvenix has been published. Blocking; run it off the
// GUI thread. Every failure gives nothing, like an up-to-date program.
namespace tarvenix::UpdateChecker {

inline constexpr std::chrono::milliseconds kTimeout{15'000};
inline constexpr double kCheckIntervalSeconds = 86'400;

// Reads the feed; the announced version when it is newer than currentVersion(). The
// lastUpdateCheck stamp moves only when a feed was read and understood.
std::optional<UpdateInfo> check(HttpClient& http, Settings& settings, const Clock& clock);
// check() when more than a day has passed since the last successful read; else nothing, unsent.
std::optional<UpdateInfo> checkIfDue(HttpClient& http, Settings& settings, const Clock& clock);

// Whether the dotted version `candidate` is strictly newer than `base`. Components are signed
// 64-bit decimals; anything else in a component counts as 0, and a missing one counts as 0.
bool isNewer(std::string_view candidate, std::string_view base);

// The version this program was built as; "0" when the build set none.
std::string currentVersion();

// A feed body understood: a JSON object with a text version and an acceptable download_url.
// The announcement it makes, whatever its version.
std::optional<UpdateInfo> parseFeed(std::string_view body);

// The download address is later handed to the desktop to open, so only an absolute https://
// address with a host is accepted: no other scheme, no spaces or control characters.
bool isAcceptableDownloadURL(std::string_view url);

}  // namespace tarvenix::UpdateChecker
