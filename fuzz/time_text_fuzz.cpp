// RFC 3339 texts and the texts made from instants. A date-time that reads is written back to the
// millisecond and reads again as the written instant; the same text in upper case reads the same.
// The relative texts have one shape each, whatever the two instants (infinities and NaN too).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "model/format_util.h"
#include "support/fuzz_check.h"

namespace {

namespace format = tarvenix::FormatUtil;

// 0000-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z, the ends of the written form.
constexpr double kFirst = -62167219200.0;
constexpr double kLast = 253402300799.999;

bool digitsOnly(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "hace N s", "hace N min" or "hace N h M min".
bool isAgoText(std::string_view text) {
    if (!text.starts_with("hace ")) return false;
    text.remove_prefix(5);
    for (std::string_view unit : {" s", " min"}) {
        if (text.ends_with(unit) && digitsOnly(text.substr(0, text.size() - unit.size()))) {
            return true;
        }
    }
    std::size_t h = text.find(" h ");
    return h != std::string_view::npos && digitsOnly(text.substr(0, h)) && text.ends_with(" min") &&
           digitsOnly(text.substr(h + 3, text.size() - h - 3 - 4));
}

// "ahora", "Nm", "Nh Mm" or "Nd Mh".
bool isCountdownText(std::string_view text) {
    if (text == "ahora") return true;
    if (text.ends_with("m") && digitsOnly(text.substr(0, text.size() - 1))) return true;
    std::size_t space = text.find(' ');
    if (space == std::string_view::npos || space == 0) return false;
    std::string_view first = text.substr(0, space);
    std::string_view second = text.substr(space + 1);
    if (second.empty()) return false;
    char firstUnit = first.back();
    char secondUnit = second.back();
    return ((firstUnit == 'h' && secondUnit == 'm') || (firstUnit == 'd' && secondUnit == 'h')) &&
           digitsOnly(first.substr(0, first.size() - 1)) &&
           digitsOnly(second.substr(0, second.size() - 1));
}

void checkDateTime(std::string_view text) {
    const auto instant = format::parseISODate(std::string(text));
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    FUZZ_REQUIRE(format::parseISODate(upper) == instant, "T and Z read the same in either case");
    if (!instant) return;
    FUZZ_REQUIRE(std::isfinite(*instant), "a date-time is a finite instant");

    const std::string written = format::iso8601Fractional(*instant);
    FUZZ_REQUIRE(written.size() == 24 && written.back() == 'Z', "the written form has one length");
    const auto reread = format::parseISODate(written);
    FUZZ_REQUIRE(reread.has_value(), "the written form reads back");
    FUZZ_REQUIRE(format::iso8601Fractional(*reread) == written, "writing is stable");
    if (*instant >= kFirst && *instant <= kLast) {
        // Half a millisecond, plus the few units in the last place that the scaling to
        // milliseconds and back may cost far from 1970.
        FUZZ_REQUIRE(std::fabs(*reread - *instant) <= 0.0005 + std::fabs(*instant) * 1e-15,
                     "the written form keeps the instant to the millisecond");
    }
}

void checkRelativeTexts(double a, double b) {
    FUZZ_REQUIRE(isAgoText(format::ago(a, b)), "ago has its shape");
    const std::string countdown = format::countdown(a, b);
    FUZZ_REQUIRE(isCountdownText(countdown), "the countdown has its shape");
    if (!std::isnan(a - b)) {
        FUZZ_REQUIRE((countdown == "ahora") == (a - b < 1), "ahora exactly when under a second");
    }
    const std::string written = format::iso8601Fractional(a);
    FUZZ_REQUIRE(format::parseISODate(written).has_value(), "any instant is written readably");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkDateTime(std::string_view(reinterpret_cast<const char*>(data), size));
    if (size >= 2 * sizeof(double)) {
        double a, b;
        std::memcpy(&a, data, sizeof a);
        std::memcpy(&b, data + sizeof a, sizeof b);
        checkRelativeTexts(a, b);
    }
    return 0;
}
