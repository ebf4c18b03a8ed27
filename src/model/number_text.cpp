#include "model/number_text.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tarvenix::NumberText {

std::string padded(long long value, int width) {
    std::string digits = decimal(value);
    if (std::cmp_less(digits.size(), width))
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

std::string fixed(double value, int decimals) {
    // The largest double has 309 digits before the point; a sign and the point come on top.
    constexpr std::size_t kWholePart = 311;
    std::string text(kWholePart + static_cast<std::size_t>(std::max(decimals, 0)), '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed, std::max(decimals, 0));
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

std::string shortest(double value) {
    char digits[32];  // the shortest form never takes more than 24
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

}  // namespace tarvenix::NumberText
