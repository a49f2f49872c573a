// Comparisons of protocol text (schemes, host names, header names) where ASCII letter case
// does not count.
#pragma once

#include <string_view>

namespace console {

// True when `a` and `b` differ at most in the case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// True when `text` begins with `prefix`, letter case aside.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

}  // namespace console
