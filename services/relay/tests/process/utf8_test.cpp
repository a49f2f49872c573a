/*
 * Checks that trim_trailing_white_space removes any run of trailing white space, ASCII or
 * multibyte, and keeps leading and inner white space unchanged.
 */
#include "process/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

TEST(Utf8, TrimRemovesEveryTrailingWhiteSpaceCharacterOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  // Multibyte white space such as C2 85, C2 A0 and the E2 80 sequences is trimmed along with
  // ASCII. A text of blanks only trims to an empty string.
  const Case cases[] = {
      {"value", "value"},
      {"  value", "  value"},
      {"value \t\r\n\v\f", "value"},
      {"a b\r\n", "a b"},
      {"value\xC2\x85\xC2\xA0\xE1\x9A\x80", "value"},
      {"value\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80",
       "value"},
      {"value\xE2\x80\x8B", "value\xE2\x80\x8B"},  // U+200B is not white space
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_trailing_white_space(c.text), c.trimmed);
  }
}

}  // namespace
}  // namespace relay
