/*
 * Table-driven tests of `is_valid_utf8` and `trim_trailing_white_space`; each case pairs an input
 * with its expected result, and `SCOPED_TRACE` names the failing input.
 */
#include "utf8.hpp"

#include <string>

#include <gtest/gtest.h>

namespace relay {
namespace {

// The last case holds an embedded NUL, so its length of 10 must be given explicitly or the string
// would end at the NUL.
TEST(Utf8, ValidityFollowsTheEncodingRules) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9", true},              // U+00E9
      {"\xE2\x82\xAC", true},          // U+20AC
      {"\xF0\x9F\x98\x80", true},      // U+1F600
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xFF", false},
      {"\x80", false},                 // lone continuation
      {"\xC3", false},                 // truncated
      {"\xC0\xAF", false},             // overlong '/'
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate U+D800
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"ok\xE2\x82", false},           // truncated at the end
      {std::string("nul\0inside", 10), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

// Leading spaces stay, multi-byte white space goes along with ASCII white space, and an all-blank
// input becomes empty.
TEST(Utf8, TrimRemovesEveryTrailingWhiteSpaceCharacterOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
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
