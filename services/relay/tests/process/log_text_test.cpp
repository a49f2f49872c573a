#include "process/log_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

TEST(EscapeLogText, EscapesControlsAndBytesThatAreNotUtf8AndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string logged;
  };
  // A sequence cut short escapes each of its bytes and resumes at the next byte, so the 'A' after
  // E2 82 is kept. Overlong forms, surrogates and anything above F4 8F BF BF, the highest kept
  // sequence, are escaped byte by byte. C2 A0 lies above the C1 range and stays as it is.
  const Case cases[] = {
      {"", ""},
      {"plain text, with \\ and \"quotes\"", "plain text, with \\ and \"quotes\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0"},
      {"a\nrelay callback forged", "a\\u000arelay callback forged"},
      {std::string("nul\0end", 7), "nul\\u0000end"},
      {"\r\t\x1B[31m\x1F\x7F", "\\u000d\\u0009\\u001b[31m\\u001f\\u007f"},
      {"c1 \xC2\x80 \xC2\x85 \xC2\x9B \xC2\x9F", "c1 \\u0080 \\u0085 \\u009b \\u009f"},
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"cut \xE2\x82"
       "A",
       "cut \\xE2\\x82A"},
      {"cut at end \xF0\x9F\x98", "cut at end \\xF0\\x9F\\x98"},
      {"overlong \xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF",
       "overlong \\xC0\\xAF \\xE0\\x80\\xAF \\xF0\\x80\\x80\\xAF"},
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
      {"too high \xF4\x90\x80\x80 \xF5\x80\x80\x80",
       "too high \\xF4\\x90\\x80\\x80 \\xF5\\x80\\x80\\x80"},
      {"lone \x80 continuation", "lone \\x80 continuation"},
      {"highest \xF4\x8F\xBF\xBF", "highest \xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    EXPECT_EQ(escape_log_text(c.text), c.logged);
  }
}

}  // namespace
}  // namespace relay
