#pragma once

#include <string>
#include <string_view>

namespace tarvenix {

// The first user-perceived character (grapheme cluster) in its full upper-case form, the rest
// unchanged: "plus" gives "Plus", "ßeta" gives "SSeta". Locale-independent (root locale).
// Input that is not valid UTF-8 is returned unchanged.
std::string capitalizeFirstCharacter(std::string_view utf8);

}  // namespace tarvenix
