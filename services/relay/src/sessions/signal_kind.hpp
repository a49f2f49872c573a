// What a posted signal's kind decides: whether it is blank, and which capability it needs.
#pragma once

#include <string_view>

namespace relay {

// True when `kind` (well-formed UTF-8) holds nothing but characters of the Unicode White_Space
// class, the empty text included.
bool is_blank_signal_kind(std::string_view kind);

// "control" when the kind as sent begins with the seven bytes "control" (letter case counts,
// nothing required after them), otherwise "signal".
std::string_view signal_capability(std::string_view kind);

}  // namespace relay
