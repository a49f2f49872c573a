/*
 * Checks hmac_sha256 against fixed digests for short, textual, over-long and empty keys, and
 * checks equal_in_constant_time against pairs that differ in one byte or in length. Each digest is
 * turned into lower-case hex by a local helper so that it can be compared with the expected text.
 */
#include "grants/hmac_sha256.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace relay {
namespace {

std::string hex(const HmacSha256Digest& digest) {
  std::string out;
  // Holds two hex digits plus the terminating NUL that snprintf always writes.
  char buffer[3];
  for (unsigned char byte : digest) {
    std::snprintf(buffer, sizeof buffer, "%02x", byte);
    out += buffer;
  }
  return out;
}

TEST(HmacSha256, MatchesPublishedTestVectors) {
  const struct {
    const char* name;
    std::string key;
    std::string message;
    const char* digest_hex;
  } cases[] = {
      {"short key", std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"text key", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"key longer than a block", std::string(131, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"empty key and message", "", "",
       "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  for (const auto& c : cases) {
    // All cases share one loop, so the case name is attached to any failure.
    SCOPED_TRACE(c.name);
    const auto digest = hmac_sha256(c.key, c.message);
    // A digest is expected for every case, including the empty key and message and the 131-byte
    // key, which is longer than SHA-256's 64-byte block.
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(hex(*digest), c.digest_hex);
  }
}

// Unequal lengths compare unequal even when one string is a prefix of the other, as with "ab" and
// "abc" or "abc" and "abc=". Two empty strings are equal.
TEST(ConstantTimeEquality, EqualOnlyForSameLengthAndBytes) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"", "", true},       {"abc", "abc", true},   {"xbc", "abc", false}, {"abx", "abc", false},
      {"ab", "abc", false}, {"abc", "abc=", false}, {"", "a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(equal_in_constant_time(c.a, c.b), c.equal);
  }
}

}  // namespace
}  // namespace relay
