// UTF-8 well-formedness, as the reader checks strings: for callers that take text from outside.
#pragma once

#include <cstddef>
#include <string_view>

namespace jsonrec {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence.
bool is_valid_utf8(std::string_view bytes);

// The length of the well-formed UTF-8 sequence that `text` starts with (1 for ASCII), or 0 when
// it starts with none (empty, a stray or overlong byte, a surrogate, a cut-short sequence).
std::size_t utf8_sequence_length(std::string_view text);

}  // namespace jsonrec
