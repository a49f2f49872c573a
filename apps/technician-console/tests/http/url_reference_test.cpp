#include "http/url_reference.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(UrlReference, RelativeLocationsResolveAgainstTheRequestedUrlWithTheirBytesKept) {
  const std::string base = "http://relay.test:8080/sessions/s1/join?x=1";
  const struct {
    const char* location;
    const char* resolved;
  } cases[] = {
      // Absolute path, network path and query only.
      {"/elsewhere/join", "http://relay.test:8080/elsewhere/join"},
      {"/a/./b/../c?q=1", "http://relay.test:8080/a/c?q=1"},
      {"//other.test:9/x", "http://other.test:9/x"},
      {"//other.test", "http://other.test"},
      {"?after=3", "http://relay.test:8080/sessions/s1/join?after=3"},
      {"", "http://relay.test:8080/sessions/s1/join?x=1"},
      {"#top", "http://relay.test:8080/sessions/s1/join?x=1"},
      // Relative paths merge with the requested path's folder.
      {"leave", "http://relay.test:8080/sessions/s1/leave"},
      {"./leave?y", "http://relay.test:8080/sessions/s1/leave?y"},
      {"../s2/join", "http://relay.test:8080/sessions/s2/join"},
      {"../../../../up", "http://relay.test:8080/up"},
      {"..", "http://relay.test:8080/sessions/"},
      {".", "http://relay.test:8080/sessions/s1/"},
      // Bytes go through as they are: UTF-8, '%', '+' and blanks alike.
      {"/sessions/s\xc3\xa9/join", "http://relay.test:8080/sessions/s\xc3\xa9/join"},
      {"j%41+b c", "http://relay.test:8080/sessions/s1/j%41+b c"},
      {"?participant_id=jos\xc3\xa9",
       "http://relay.test:8080/sessions/s1/join?participant_id=jos\xc3\xa9"},
      // With a scheme the Location stands alone.
      {"https://x.test/p?q#f", "https://x.test/p?q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(resolve_reference(base, c.location), c.resolved);
  }
}

TEST(UrlReference, AHostWithoutPathGainsARootBeforeARelativePath) {
  EXPECT_EQ(resolve_reference("http://relay.test", "next"), "http://relay.test/next");
  EXPECT_EQ(resolve_reference("http://relay.test?a", "?b"), "http://relay.test?b");
}

TEST(UrlReference, OnlyALeadingSchemeMakesALocationAbsolute) {
  const struct {
    const char* location;
    bool absolute;
  } cases[] = {
      {"http://x", true},  {"HTTPS://x", true}, {"file:///etc/passwd", true},
      {"a+b-c.d:x", true}, {"/a:b", false},     {"1http://x", false},
      {"./a:b", false},    {"?a:b", false},     {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(has_scheme(c.location), c.absolute);
  }
}

TEST(UrlReference, DotSegmentsAreRemovedNeverClimbingAboveTheRoot) {
  const struct {
    const char* path;
    const char* removed;
  } cases[] = {
      {"/a/b/c/./../../g", "/a/g"},
      {"mid/content=5/../6", "mid/6"},
      {"/../a", "/a"},
      {"/a/..", "/"},
      {"/a/.", "/a/"},
      {"/a/b/", "/a/b/"},
      {"/a..b/.c", "/a..b/.c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(remove_dot_segments(c.path), c.removed);
  }
}

}  // namespace
}  // namespace console
