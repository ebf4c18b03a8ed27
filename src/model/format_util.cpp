#include "model/format_util.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/number_text.h"

namespace tarvenix::FormatUtil {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, so no time-zone database is involved.
constexpr std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

constexpr CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

constexpr unsigned daysInMonth(std::int64_t year, unsigned month) {
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads exactly `count` decimal digits at `pos`.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, unsigned& value) {
    if (text.size() - pos < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    pos += count;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char lower, char upper) {
    if (pos >= text.size() || (text[pos] != lower && text[pos] != upper)) return false;
    ++pos;
    return true;
}

// RFC 3339 date-time: YYYY-MM-DDTHH:MM:SS[.f{1,9}](Z|±hh:mm). The fraction is kept to the
// nanosecond; T and Z may be lower-case. A leap second (:60) counts as the next second.
std::optional<Instant> parseInternetDateTime(std::string_view text) {
    std::size_t pos = 0;
    unsigned year, month, day, hour, minute, second;
    if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-', '-') ||
        !readDigits(text, pos, 2, month) || !expect(text, pos, '-', '-') ||
        !readDigits(text, pos, 2, day) || !expect(text, pos, 't', 'T') ||
        !readDigits(text, pos, 2, hour) || !expect(text, pos, ':', ':') ||
        !readDigits(text, pos, 2, minute) || !expect(text, pos, ':', ':') ||
        !readDigits(text, pos, 2, second)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 60) {
        return std::nullopt;
    }

    double fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::size_t start = pos;
        std::uint64_t digits = 0;
        double scale = 1;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9) {
            digits = digits * 10 + static_cast<unsigned>(text[pos] - '0');
            scale *= 10;
            ++pos;
        }
        if (pos == start || (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')) {
            return std::nullopt;
        }
        fraction = static_cast<double>(digits) / scale;
    }

    std::int64_t offsetSeconds = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        unsigned offsetHours, offsetMinutes;
        if (!readDigits(text, pos, 2, offsetHours) || !expect(text, pos, ':', ':') ||
            !readDigits(text, pos, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = sign * static_cast<std::int64_t>(offsetHours * 3600 + offsetMinutes * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;

    std::int64_t seconds = daysFromCivil(year, month, day) * kSecondsPerDay +
                           std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second -
                           offsetSeconds;
    return static_cast<double>(seconds) + fraction;
}

// Whole seconds of an interval, truncated toward zero; NaN counts as no time at all and
// intervals beyond the 64-bit range stop at its ends.
std::int64_t wholeSeconds(double interval) {
    if (std::isnan(interval)) return 0;
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (interval >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
    if (interval <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(interval);
}

}  // namespace

std::optional<Instant> parseISODate(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return parseInternetDateTime(*text);
}

std::string ago(Instant event, Instant now) {
    std::int64_t s = wholeSeconds(now - event);
    std::string out = "hace ";
    if (s <= 59) {
        out += NumberText::decimal(s < 0 ? 0 : s);
        out += " s";
    } else if (s <= 3599) {
        out += NumberText::decimal(s / 60);
        out += " min";
    } else {
        out += NumberText::decimal(s / 3600);
        out += " h ";
        out += NumberText::decimal((s / 60) % 60);
        out += " min";
    }
    return out;
}

std::string countdown(Instant to, Instant from) {
    std::int64_t s = wholeSeconds(to - from);
    if (s < 1) return "ahora";
    std::string out;
    if (s < kSecondsPerDay) {
        std::int64_t hours = s / 3600;
        std::int64_t minutes = (s % 3600) / 60;
        if (hours != 0) {
            out += NumberText::decimal(hours);
            out += "h ";
        }
        out += NumberText::decimal(minutes);
        out += "m";
    } else {
        out += NumberText::decimal(s / kSecondsPerDay);
        out += "d ";
        out += NumberText::decimal((s % kSecondsPerDay) / 3600);
        out += "h";
    }
    return out;
}

std::string iso8601Fractional(Instant instant) {
    // Rounded to the nearest millisecond in whole numbers, so a carry reaches the second, the
    // minute and the day instead of printing 60 seconds or 1000 milliseconds. Instants outside
    // the four-digit years stop at their ends.
    constexpr double kFirstMs = -62167219200000.0;  // 0000-01-01T00:00:00.000Z
    constexpr double kLastMs = 253402300799999.0;   // 9999-12-31T23:59:59.999Z
    double rounded = std::round(instant * 1000.0);
    if (std::isnan(rounded)) rounded = 0;
    if (rounded < kFirstMs) rounded = kFirstMs;
    if (rounded > kLastMs) rounded = kLastMs;
    auto totalMs = static_cast<std::int64_t>(rounded);

    std::int64_t days = totalMs >= 0
                            ? totalMs / (kSecondsPerDay * 1000)
                            : -((-totalMs + kSecondsPerDay * 1000 - 1) / (kSecondsPerDay * 1000));
    std::int64_t msOfDay = totalMs - days * kSecondsPerDay * 1000;
    CivilDate date = civilFromDays(days);

    std::string out;
    out.reserve(24);
    out += NumberText::padded(date.year, 4);
    out += '-';
    out += NumberText::padded(date.month, 2);
    out += '-';
    out += NumberText::padded(date.day, 2);
    out += 'T';
    out += NumberText::padded(msOfDay / 3'600'000, 2);
    out += ':';
    out += NumberText::padded(msOfDay / 60'000 % 60, 2);
    out += ':';
    out += NumberText::padded(msOfDay / 1000 % 60, 2);
    out += '.';
    out += NumberText::padded(msOfDay % 1000, 3);
    out += 'Z';
    return out;
}

}  // namespace tarvenix::FormatUtil
