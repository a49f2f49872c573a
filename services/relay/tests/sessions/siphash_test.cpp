/*
 * Tests siphash24. It must reproduce the reference outputs for a fixed key and short messages,
 * give the same result for equal input, and give a different result when either key half or one
 * high byte of the message changes.
 */
#include "sessions/siphash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

// The reference vectors: key 00 01 .. 0f, message 00 01 .. of each length.
TEST(SipHash, MatchesTheReferenceVectors) {
  const SipHashKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  struct Case {
    std::size_t length;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {0, 0x726fdb47dd0e0e31ULL},
      {1, 0x74f839c593dc67fdULL},
      {8, 0x93f5f5799a932462ULL},
      {15, 0xa129ca6149be45e5ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string message;
    // The message holds bytes 0, 1, and so on up to length - 1, so length 0 is the empty message.
    for (std::size_t i = 0; i < c.length; ++i) message.push_back(static_cast<char>(i));
    EXPECT_EQ(siphash24(key, message), c.hash);
  }
}

TEST(SipHash, DependsOnEveryKeyHalfAndOnHighBytes) {
  // The id ends in bytes above 0x7F, and a one-step change to the last one must change the hash.
  const std::string id = "session-\xC3\xA9\xFF";
  const std::uint64_t base = siphash24(SipHashKey{1, 2}, id);
  EXPECT_NE(siphash24(SipHashKey{3, 2}, id), base);
  EXPECT_NE(siphash24(SipHashKey{1, 3}, id), base);
  EXPECT_NE(siphash24(SipHashKey{1, 2}, "session-\xC3\xA9\xFE"), base);
  EXPECT_EQ(siphash24(SipHashKey{1, 2}, id), base);
}

}  // namespace
}  // namespace relay
