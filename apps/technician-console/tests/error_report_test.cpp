#include "error_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

struct ReportCase {
  const char* name;
  Error error;
  std::string report;
};

TEST(ErrorReport, FormatsTheMessageAndItsCauses) {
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
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_error_report(c.error), c.report);
  }
}

TEST(ErrorReport, RightAlignsTwoDigitIndexesInFiveCharacters) {
  std::vector<std::string> causes;
  for (int i = 0; i < 11; ++i) causes.push_back("cause " + std::to_string(i));
  std::string report = format_error_report(make_error("outer", causes));

  EXPECT_NE(report.find("\n    9: cause 9\n   10: cause 10\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace console
