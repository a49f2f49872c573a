/*
 * Checks how format_error_report turns an Error into text. The message goes on an "Error: " line.
 * If there are causes, a blank line and a "Caused by:" heading follow, then the causes indented by
 * four spaces: a lone cause has no number, and several causes are numbered from 0. Each following
 * line of a multi-line message or cause is indented to start under that text. Control bytes and
 * invalid UTF-8 are printed as escapes, so a report cannot drive the terminal or fake a line of
 * its own.
 */
#include "error_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

// One row of a table: the label SCOPED_TRACE prints on failure, the error to format and the exact
// report expected.
struct ReportCase {
  const char* name;
  Error error;
  std::string report;
};

TEST(ErrorReport, FormatsTheMessageAndItsCauses) {
  // In the "several causes over lines" row, "b" gets seven spaces because "    0: " is seven
  // characters wide. In "a\n\nb" the empty middle line still gets the four-space indent.
  const ReportCase cases[] = {
      {"no cause", make_error("relay sessions request failed"),
       "Error: relay sessions request failed\n"},
      {"one cause",
       make_error("relay join request was rejected",
                  {"HTTP status client error (404 Not Found) for url (http://h/sessions/s/join)"}),
       "Error: relay join request was rejected\n\nCaused by:\n"
       "    HTTP status client error (404 Not Found) for url (http://h/sessions/s/join)\n"},
      {"several causes",
       make_error("relay sessions request failed",
                  {"error sending request for url (http://h/sessions)", "operation timed out"}),
       "Error: relay sessions request failed\n\nCaused by:\n"
       "    0: error sending request for url (http://h/sessions)\n"
       "    1: operation timed out\n"},
      {"one cause over lines", make_error("outer", {"first line\nsecond line"}),
       "Error: outer\n\nCaused by:\n    first line\n    second line\n"},
      {"several causes over lines", make_error("outer", {"a\nb", "c"}),
       "Error: outer\n\nCaused by:\n    0: a\n       b\n    1: c\n"},
      {"an empty line inside a cause is indented like the others", make_error("outer", {"a\n\nb"}),
       "Error: outer\n\nCaused by:\n    a\n    \n    b\n"},
  };
  for (const ReportCase& c : cases) {
    // All rows share one EXPECT_EQ, so the trace label is what tells a failing row apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_error_report(c.error), c.report);
  }
}

// A line feed in the message is kept but continued with seven spaces, the width of "Error: ". A
// text like "Error: forged" therefore stays indented as part of the first line and cannot pass for
// a new report. Tabs and printable non-ASCII text pass through as they are.
TEST(ErrorReport, EscapesTerminalControlsButKeepsLineFeedsAsIndentedLines) {
  const ReportCase cases[] = {
      {"C1 and C0 controls in the message and a cause",
       make_error("bad \x1b[2J\xc2\x9b", {"quoted \"\xc2\x85\r\x7f\""}),
       "Error: bad \\u001b[2J\\u009b\n\nCaused by:\n    quoted \"\\u0085\\r\\u007f\"\n"},
      {"a byte that is not UTF-8", make_error("outer", {"a\x9b", "\xc3("}),
       "Error: outer\n\nCaused by:\n    0: a\\x9b\n    1: \\xc3(\n"},
      {"a line feed in the message", make_error("first\nError: forged"),
       "Error: first\n       Error: forged\n"},
      {"tabs and other characters stay", make_error("tab\there", {"jos\xc3\xa9 \xe2\x80\xa8"}),
       "Error: tab\there\n\nCaused by:\n    jos\xc3\xa9 \xe2\x80\xa8\n"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_error_report(c.error), c.report);
  }
}

// Eleven causes need two-digit indexes. Each index is right-aligned in five characters, so "9"
// gets four leading spaces and "10" gets three, and the colons line up.
TEST(ErrorReport, RightAlignsTwoDigitIndexesInFiveCharacters) {
  std::vector<std::string> causes;
  for (int i = 0; i < 11; ++i) causes.push_back("cause " + std::to_string(i));
  std::string report = format_error_report(make_error("outer", causes));

  EXPECT_NE(report.find("\n    9: cause 9\n   10: cause 10\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace console
