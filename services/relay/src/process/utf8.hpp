// UTF-8 text as the relay reads it: trimming its Unicode white space, and the description of a
// stream that is not UTF-8.
#pragma once

#include <string_view>

namespace relay {

// Why a text read from a stream (a configuration file, a request body) was refused.
inline constexpr std::string_view kNotUtf8Stream = "stream did not contain valid UTF-8";

// `text` (well-formed UTF-8) less every trailing character of the Unicode White_Space class.
std::string_view trim_trailing_white_space(std::string_view text);

}  // namespace relay
