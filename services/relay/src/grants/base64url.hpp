// The URL-safe base64 alphabet without padding, as grant tokens carry their two parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace relay {

// `bytes` encoded with 'A'-'Z', 'a'-'z', '0'-'9', '-' and '_', without '=' padding:
// ceil(4 * n / 3) characters for n bytes.
[[nodiscard]] std::string base64url_encode(std::string_view bytes);

// The bytes that `text` encodes, or nothing when `text` is not canonical unpadded base64url:
// any '=' or other character outside the alphabet, a length that leaves one character over
// after the groups of four, or a last character carrying non-zero bits beyond the encoded bytes.
// The empty text decodes to no bytes.
[[nodiscard]] std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace relay
