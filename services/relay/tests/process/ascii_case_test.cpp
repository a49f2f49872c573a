/*
 * Checks that lower_case_ascii, equal_ignoring_case and starts_with_ignoring_case fold only A to
 * Z. Digits, punctuation and bytes above 0x7F are left as they are.
 */
#include "process/ascii_case.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

TEST(AsciiCase, OnlyAsciiLettersChangeCase) {
  EXPECT_EQ(lower_case_ascii("HTTP://Host.EXAMPLE:80/A"), "http://host.example:80/a");
  // '@' and '[' sit just outside A..Z; bytes above 0x7F are not letters here.
  EXPECT_EQ(lower_case_ascii("@[`{\xC3\x89Z"), "@[`{\xC3\x89z");
}

TEST(AsciiCase, ComparisonsIgnoreTheCaseOfAsciiLettersOnly) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  // '@' and '`', and '[' and '{', differ by the same 0x20 as 'A' and 'a', yet they must stay
  // unequal. The bytes C3 A9 and C3 89 likewise stay unequal.
  const Case cases[] = {
      {"true", "TRUE", true},
      {"Location:", "location:", true},
      {"", "", true},
      {"true", "true ", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\xC3\xA9", "\xC3\x89", false},
      {"a", "b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.a + "] and [" + c.b + "]");
    EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal);
    // Each pair is also tried as a prefix: a + "rest" starts with b exactly when a equals b
    // ignoring case.
    EXPECT_EQ(starts_with_ignoring_case(c.a + "rest", c.b), c.equal);
  }
  EXPECT_TRUE(starts_with_ignoring_case("http/1.1 200 OK", "HTTP/"));
  // An empty prefix matches any text.
  EXPECT_TRUE(starts_with_ignoring_case("x", ""));
  // A text shorter than the prefix never matches.
  EXPECT_FALSE(starts_with_ignoring_case("HTTP", "HTTP/"));
}

}  // namespace
}  // namespace relay
