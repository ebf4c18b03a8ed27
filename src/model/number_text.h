#pragma once

#include <charconv>
#include <concepts>
#include <string>

// Numbers as text for people and files alike: ASCII digits and "." whatever the locale, which
// printf and streams would follow. Every number the program writes goes through here.
namespace tarvenix::NumberText {

// A whole number in decimal digits: "-42". Defined here, so a caller that links nothing of the
// core can use it.
template <std::integral Number>
std::string decimal(Number value) {
    char digits[24];  // the longest 64-bit value, sign included, takes 20
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

// The same, led by zeros up to `width` characters: padded(7, 2) is "07".
std::string padded(long long value, int width);

// `decimals` digits after the point, rounded as printf's "%.*f" rounds (ties to even):
// fixed(2.345, 2) is "2.35" or "2.34" as the binary value lies. NaN and infinities read "nan",
// "inf" and "-inf".
std::string fixed(double value, int decimals);

// The shortest text that reads back as the same double: "0.1", "1e+300".
std::string shortest(double value);

}  // namespace tarvenix::NumberText
