// Texts from replies made safe to print on an output line.
#pragma once

#include <string>
#include <string_view>

namespace console {

// `text` (UTF-8) with the characters that could end a line or drive a terminal escaped: U+0000
// to U+001F but tab, U+007F and U+0080 to U+009F. Line feed, carriage return, backspace and form
// feed become \n, \r, \b and \f, the others \u00xx in lower-case hex. Everything else, backslash
// and quote included, stays as it is, so an ordinary text prints unchanged.
[[nodiscard]] std::string printable(std::string_view text);

// `text` (any bytes) escaped as printable() does, except that a line feed stays as it is, and with
// each byte that does not begin a well-formed UTF-8 sequence written as \xNN in lower-case hex.
// For texts that may span lines on purpose, such as the error report's messages.
[[nodiscard]] std::string printable_keeping_line_feeds(std::string_view text);

// True when `text` holds a control character: U+0000 to U+001F, U+007F or U+0080 to U+009F.
[[nodiscard]] bool has_control_character(std::string_view text);

}  // namespace console
