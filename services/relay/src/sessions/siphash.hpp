// SipHash-2-4: a keyed hash whose collisions cannot be worked out without the key.
#pragma once

#include <cstdint>
#include <string_view>

namespace relay {

// The 128-bit key, as two little-endian 64-bit halves.
struct SipHashKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// SipHash-2-4 of `bytes` under `key`, the 64-bit result as an integer.
[[nodiscard]] std::uint64_t siphash24(const SipHashKey& key, std::string_view bytes);

}  // namespace relay
