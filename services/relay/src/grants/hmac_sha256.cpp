// HMAC-SHA-256 over bytes, the signature scheme of session grants.
#include "grants/hmac_sha256.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

namespace relay {

std::optional<HmacSha256Digest> hmac_sha256(std::string_view key, std::string_view message) {
  // A null key pointer means "keep the previous key" to the library, so an empty key still
  // gets a valid address.
  static const unsigned char kEmpty = 0;
  if (key.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const void* key_bytes = key.empty() ? &kEmpty : static_cast<const void*>(key.data());
  const unsigned char* message_bytes =
      message.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(message.data());
  HmacSha256Digest digest{};
  unsigned int digest_length = 0;
  if (HMAC(EVP_sha256(), key_bytes, static_cast<int>(key.size()), message_bytes, message.size(),
           digest.data(), &digest_length) == nullptr ||
      digest_length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace relay
