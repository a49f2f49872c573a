// Outside text made safe to stand inside one line of the relay's standard error.
#pragma once

#include <string>
#include <string_view>

namespace relay {

// `text` with every control character (U+0000-U+001F, U+007F, U+0080-U+009F) written as
// \u00xx (lower-case hex) and every byte that is not part of well-formed UTF-8 written as \xNN
// (upper-case hex); everything else, backslashes included, is kept byte for byte. So whatever a
// platform or a client puts into a url, a Location or an error text, it can neither end the line
// nor start one of its own, nor steer the terminal that shows it.
std::string escape_log_text(std::string_view text);

}  // namespace relay
