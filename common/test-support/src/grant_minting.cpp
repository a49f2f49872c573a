// Minting session grant tokens for tests with OpenSSL's HMAC, apart from the programs' own code.
#include "test_support/grant_minting.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace test_support {

// Encodes three input bytes at a time as one 24-bit group cut into four 6-bit indexes. Reads past
// the end count as zero, so a short last group still builds, and only the characters its real
// bytes reach are written.
std::string base64url(std::string_view bytes) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const auto byte = [&](std::size_t i) {
    return i < bytes.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) : 0;
  };
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t group = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    // Characters kept for this group: with 1 byte left, 8/6+1 = 2; with 2 left, 16/6+1 = 3; with 3
    // or more, 24/6+1 = 5, capped at 4. This drops padding and yields 4 characters per full group.
    const std::size_t characters = std::min<std::size_t>(4, (bytes.size() - i) * 8 / 6 + 1);
    for (std::size_t c = 0; c < characters; ++c) text += kAlphabet[(group >> (18 - 6 * c)) & 63];
  }
  return text;
}

// Throws rather than returning a bad token, so a test cannot pass with a signature that was never
// computed.
std::string grant_signature(std::string_view secret, std::string_view payload_part) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_size = 0;
  const unsigned char* signed_mac =
      HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
           reinterpret_cast<const unsigned char*>(payload_part.data()), payload_part.size(), mac,
           &mac_size);
  if (signed_mac == nullptr) throw std::runtime_error("HMAC-SHA-256 failed minting a test grant");
  // Only mac_size bytes are encoded, which is 32 for SHA-256, not the whole EVP_MAX_MD_SIZE
  // buffer.
  return base64url(std::string_view(reinterpret_cast<const char*>(mac), mac_size));
}

std::string sign_payload_part(std::string_view secret, std::string_view payload_part) {
  return std::string(payload_part) + "." + grant_signature(secret, payload_part);
}

std::string make_grant_token(std::string_view secret, std::string_view claims_json_text) {
  return sign_payload_part(secret, base64url(claims_json_text));
}

std::string grant_token(const std::string& secret, const std::string& session_id,
                        const std::string& participant_id, const std::string& role,
                        const std::string& capability) {
  // The values are pasted between quotes with no escaping, so a quote or backslash in an id makes
  // the claims text invalid JSON. The expiry is a fixed far-future instant.
  const std::string claims = R"({"sessionId":")" + session_id + R"(","participantId":")" +
                             participant_id + R"(","role":")" + role + R"(","capabilities":[")" +
                             capability + R"("],"expiresAt":"2999-01-01T00:00:00Z"})";
  return make_grant_token(secret, claims);
}

}  // namespace test_support
