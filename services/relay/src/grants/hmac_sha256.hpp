// HMAC-SHA-256 over bytes, the signature scheme of session grants.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace relay {

using HmacSha256Digest = std::array<unsigned char, 32>;

// The HMAC-SHA-256 of `message` keyed with `key` (any length, empty included); nothing only
// when the crypto library fails internally, which callers must treat as a failed check.
[[nodiscard]] std::optional<HmacSha256Digest> hmac_sha256(std::string_view key,
                                                          std::string_view message);

// True when `a` and `b` have the same length and equal bytes. For equal lengths the time taken
// does not depend on where the texts first differ; the length itself is not hidden.
[[nodiscard]] bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace relay
