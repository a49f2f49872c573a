/*
 * Checks trim_base_url, which removes every trailing forward slash and nothing else, so a base
 * made only of slashes becomes empty.
 */
#include "commands/base_url.hpp"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(BaseUrl, TrimRemovesOnlyTrailingSlashes) {
  struct Case {
    const char* base;
    const char* trimmed;
  };
  // Slashes inside the URL stay. A trailing space or backslash stops the trim, and only slashes
  // after the last backslash are removed.
  const Case cases[] = {
      {"http://127.0.0.1:4100", "http://127.0.0.1:4100"},
      {"http://127.0.0.1:4100/", "http://127.0.0.1:4100"},
      {"http://127.0.0.1:4100///", "http://127.0.0.1:4100"},
      {"http://host/prefix/", "http://host/prefix"},
      {"http://host//mid//x//", "http://host//mid//x"},
      {"/", ""},
      {"///", ""},
      {"", ""},
      {"/start", "/start"},
      {"http://host/ ", "http://host/ "},
      {"http://host\\", "http://host\\"},
      {"http://host/\\/", "http://host/\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(trim_base_url(c.base), c.trimmed);
  }
}

}  // namespace
}  // namespace console
