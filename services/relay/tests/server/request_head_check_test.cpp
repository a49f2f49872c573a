/*
 * Checks scan_buffered_head, which looks only at the bytes up to the blank line that ends a
 * request head, or up to kHeadLimitBytes. It reports kIncomplete while neither is reached, kFolded
 * for a header line that begins with a blank or a tab, and kReady otherwise.
 */
#include "server/request_head_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

TEST(ScanBufferedHead, RefusesAFoldedLineAndWaitsForTheEndOfTheHeadOrTheLimit) {
  struct Case {
    const char* what;
    std::string buffered;
    BufferedHead scan;
  };
  // This head is longer than the limit and never ends, so scanning stops at the limit and a fold
  // past it goes unseen.
  const std::string at_limit = "GET / HTTP/1.1\r\nX: " + std::string(kHeadLimitBytes, 'a');
  // A line end with nothing after it must wait, since the next byte could begin a fold. Blanks
  // after the head, whether in a body or in the next request, don't count.
  const Case cases[] = {
      {"request line only so far", "GET / HTTP/1.1", BufferedHead::kIncomplete},
      {"a line ending with nothing after it yet", "GET / HTTP/1.1\r\nX: a\r\n",
       BufferedHead::kIncomplete},
      {"complete head", "GET / HTTP/1.1\r\nX: a \t b\r\n\r\n", BufferedHead::kReady},
      {"complete head, a body beginning with blanks", "POST / HTTP/1.1\r\nX: a\r\n\r\n \t{}",
       BufferedHead::kReady},
      {"complete head and the next request", "GET / HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n X",
       BufferedHead::kReady},
      {"at the limit without an end", at_limit, BufferedHead::kReady},
      {"folded with a blank", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", BufferedHead::kFolded},
      {"folded with a tab", "GET / HTTP/1.1\r\nX: a\r\n\tb\r\n\r\n", BufferedHead::kFolded},
      {"folded before the head is complete", "GET / HTTP/1.1\r\nX: a\r\n b", BufferedHead::kFolded},
      {"a blank before the first header line", "GET / HTTP/1.1\r\n Host: x\r\n\r\n",
       BufferedHead::kFolded},
      {"folded after 4.1 KB", "GET / HTTP/1.1\r\nX: " + std::string(4100, 'a') + "\r\n b\r\n\r\n",
       BufferedHead::kFolded},
      {"folded only past the limit", at_limit + "\r\n b\r\n\r\n", BufferedHead::kReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scan_buffered_head(c.buffered), c.scan);
  }
}

}  // namespace
}  // namespace relay
