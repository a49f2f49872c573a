// Trimming Unicode white space from UTF-8 text.
#pragma once

#include <string_view>

namespace relay {

// `text` (well-formed UTF-8) less every trailing character of the Unicode White_Space class.
std::string_view trim_trailing_white_space(std::string_view text);

}  // namespace relay
