// Strict decoding of standard base64 text, as capture frames carry their bytes.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace console {

// The bytes of `text` in the standard alphabet (A-Z a-z 0-9 '+' '/') with canonical '='
// padding: the length is a multiple of four, the last group has exactly as many '=' as it needs,
// no other character (white space included) appears, and the unused low bits of the last data
// character are zero. The empty text gives no bytes. Error: what is wrong and where.
[[nodiscard]] Result<std::string> decode_base64(std::string_view text);

}  // namespace console
