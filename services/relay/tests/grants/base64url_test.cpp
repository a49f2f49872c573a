/*
 * Checks the relay's base64url codec against fixed pairs, a round trip over every byte value, and
 * a set of texts the decoder must refuse. The shared table drives both directions, so each pair is
 * checked as an encoding and as a canonical decoding. The refusal cases show that decoding accepts
 * only the exact text that encoding would produce.
 */
#include "grants/base64url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

struct EncodingCase {
  std::string bytes;
  std::string text;
};

// Covers every tail length: one leftover byte gives two characters and two give three, with no '='
// added.
const EncodingCase kEncodings[] = {
    {"", ""},
    {"f", "Zg"},
    {"fo", "Zm8"},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg"},
    {"fooba", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy"},
    {"\xfb\xff", "-_8"},
    {std::string("\x00\x00\x00", 3), "AAAA"},
    {"{}", "e30"},
};

TEST(Base64Url, EncodesWithUrlSafeAlphabetAndNoPadding) {
  for (const auto& c : kEncodings) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64url_encode(c.bytes), c.text);
  }
}

TEST(Base64Url, DecodesCanonicalTexts) {
  for (const auto& c : kEncodings) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64url_decode(c.text), c.bytes);
  }
}

// 300 bytes of i % 256 reach every byte value, and checking after each append covers lengths with
// remainder 0, 1 and 2 modulo 3.
TEST(Base64Url, RoundTripsEveryByteValueAtEveryRemainder) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    bytes += static_cast<char>(i % 256);
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(base64url_decode(base64url_encode(bytes)), bytes);
  }
}

// Refused: padding, a lone leftover character, '+' or '/', whitespace, non-ASCII or NUL bytes, and
// a last character whose unused low bits are not zero, such as "Zh" where "Zg" encodes the same
// byte.
TEST(Base64Url, RefusesNonCanonicalTexts) {
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"padding of a one-byte group", "Zg=="},
      {"single padding", "Zm8="},
      {"padding of a full group", "Zm9v="},
      {"one character alone", "Z"},
      {"one character over after groups of four", "Zm9vY"},
      {"standard alphabet plus", "Zm+v"},
      {"standard alphabet slash", "Zm/v"},
      {"inner blank", "Zm9 v"},
      {"trailing line feed", "Zm9v\n"},
      {"non-ASCII byte", "Zm\xc3\xa9"},
      {"NUL byte", std::string("Zm\0v", 4)},
      {"non-zero bits after one byte", "Zh"},
      {"non-zero bits after two bytes", "Zm9"},
      {"non-zero bits after two bytes in a later group", "e31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(base64url_decode(c.text), std::nullopt);
  }
}

}  // namespace
}  // namespace relay
