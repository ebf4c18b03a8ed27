#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvenix::fuzzing {

// Targets that need several documents read them from one input, separated by this line, so a
// seed is a few readable JSON documents one after another.
inline constexpr std::string_view kPartSeparator = "\n~~~~\n";

std::vector<std::string_view> splitParts(const std::uint8_t* data, std::size_t size);

}  // namespace tarvenix::fuzzing
