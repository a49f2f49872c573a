// Checking and trimming UTF-8 text.
#pragma once

#include <string_view>

namespace relay {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence.
bool is_valid_utf8(std::string_view bytes);

// `text` (well-formed UTF-8) less every trailing character of the Unicode White_Space class.
std::string_view trim_trailing_white_space(std::string_view text);

}  // namespace relay
