// Protocol text (schemes, host names, setting values) where ASCII letter case does not count.
#pragma once

#include <string>
#include <string_view>

namespace relay {

// `text` with its ASCII capitals made small; every other byte as it is.
std::string lower_case_ascii(std::string text);

// True when `a` and `b` differ at most in the case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// True when `text` begins with `prefix`, the case of ASCII letters aside.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

}  // namespace relay
