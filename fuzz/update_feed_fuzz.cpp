// The update feed and the version order. A feed that reads names an address the desktop may be
// handed; "newer" is a strict order on any texts, however malformed.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fuzz_check.h"
#include "support/input_parts.h"
#include "update/update_checker.h"

namespace {

namespace update = tarvenix::UpdateChecker;

// The scheme is compared without regard to case, as URL schemes are.
bool safeToOpen(std::string_view url) {
    if (url.size() <= 8) return false;
    std::string scheme(url.substr(0, 8));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "https://") return false;
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto info = update::parseFeed(body)) {
        FUZZ_REQUIRE(safeToOpen(info->downloadURL), "a feed's address is https without blanks");
        FUZZ_REQUIRE(update::parseFeed(body) == info, "the same feed reads the same");
    }
    if (update::isAcceptableDownloadURL(body)) {
        FUZZ_REQUIRE(safeToOpen(body), "an accepted address is https without blanks");
    }

    const auto parts = tarvenix::fuzzing::splitParts(data, size);
    const std::string_view a = parts[0];
    const std::string_view b = parts.size() > 1 ? parts[1] : std::string_view("1.0");
    const std::string_view c = parts.size() > 2 ? parts[2] : std::string_view("0.9.9");
    FUZZ_REQUIRE(!update::isNewer(a, a), "no version is newer than itself");
    FUZZ_REQUIRE(!(update::isNewer(a, b) && update::isNewer(b, a)), "newer is one-way");
    if (update::isNewer(a, b) && update::isNewer(b, c)) {
        FUZZ_REQUIRE(update::isNewer(a, c), "newer is transitive");
    }
    return 0;
}
