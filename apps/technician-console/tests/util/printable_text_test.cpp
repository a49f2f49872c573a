/*
 * Table tests for the two escaping functions: which bytes are escaped, in which notation, and
 * which pass through unchanged.
 */
#include "util/printable_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(PrintableText, EscapesLineBreaksTerminalControlsAndC1ButKeepsEverythingElse) {
  struct Case {
    std::string text;
    std::string printed;
  };
  const Case cases[] = {
      {"plain-id_1", "plain-id_1"},
      {"tab\there \"quoted\" back\\slash", "tab\there \"quoted\" back\\slash"},
      {"josé ünï 日本 😀", "josé ünï 日本 😀"},
      {"a\nsignal=forged", "a\\nsignal=forged"},
      {"cr\rlf\n", "cr\\rlf\\n"},
      {"bs\bff\f", "bs\\bff\\f"},
      {"\x1b[31mred", "\\u001b[31mred"},
      {std::string("nul\0end", 7), "nul\\u0000end"},
      {"\x01\x1f", "\\u0001\\u001f"},
      {"del\x7f", "del\\u007f"},
      {"c1\xc2\x80\xc2\x9b\xc2\x9f", "c1\\u0080\\u009b\\u009f"},
      {"nbsp\xc2\xa0 stays", "nbsp\xc2\xa0 stays"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(printable(c.text), c.printed);
    // The expected result is true exactly when printable changed the text, or when the text holds
    // a tab, which counts as a control character even though printable keeps it.
    EXPECT_EQ(has_control_character(c.text),
              c.text != c.printed || c.text.find('\t') != std::string::npos);
  }
}

TEST(PrintableText, KeepingLineFeedsEscapesTheSameControlsAndBytesThatAreNotUtf8) {
  struct Case {
    std::string text;
    std::string printed;
  };
  const Case cases[] = {
      {"two\nlines\n", "two\nlines\n"},
      {"cr\r\x1b[A\x7f\xc2\x9b\t", "cr\\r\\u001b[A\\u007f\\u009b\t"},
      {"lone \x9b, cut \xe2\x80, overlong \xc0\xaf",
       "lone \\x9b, cut \\xe2\\x80, overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"josé 日本 😀 \xe2\x80\xae", "josé 日本 😀 \xe2\x80\xae"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(printable_keeping_line_feeds(c.text), c.printed);
  }
}

}  // namespace
}  // namespace console
