#include "util/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(Base64, DecodesCanonicalPaddedText) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"iVBORw0KGgo=", "\x89PNG\r\n\x1a\n"},
      {"AP8+/w==", std::string("\x00\xff\x3e\xff", 4)},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& [text, bytes] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decode_base64(text), bytes);
  }
}

TEST(Base64, RefusesEveryNonCanonicalText) {
  const char* cases[] = {
      "Zg",          // padding missing
      "Zg=",         // one '=' short
      "Zm9",         // not a multiple of four
      "Zm8",         // closing '=' missing
      "Zg===",       // too long
      "Z===",        // three '='
      "====",        // padding only
      "Zg==Zg==",    // padding inside
      "Zm=v",        // '=' inside a group
      "Zm9v\n",      // line break
      "Zm9v Zm9v",   // blank
      "Zm\n9vA==",   // line break inside
      "-_8=",        // URL-safe alphabet
      "Zh==",        // unused bits set after one byte
      "Zm9=",        // unused bits set after two bytes
      "Zm9v\r\n==",  // white space before padding
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    Result<std::string> decoded = decode_base64(text);
    ASSERT_FALSE(decoded);
    EXPECT_FALSE(decoded.error().message.empty());
  }
}

TEST(Base64, ErrorNamesWhatIsWrongAndWhere) {
  EXPECT_EQ(decode_base64("ab-d").error().message, "invalid character 45 at offset 2");
  EXPECT_EQ(decode_base64("abc").error().message, "invalid length 3: not a multiple of four");
  EXPECT_EQ(decode_base64("Zh==").error().message,
            "invalid last symbol at offset 1: unused bits are set");
}

}  // namespace
}  // namespace console
