/*
 * Tests parse_bind_text, which turns a bind text into a host and a port, or into an error message.
 * It splits at the last colon, and a bracketed host must be an IPv6 literal, which comes back
 * without its brackets.
 */
#include "server/bind_address.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

TEST(BindAddress, SplitsHostAndPortAtTheLastColon) {
  struct Case {
    std::string text;
    std::string host;
    std::uint16_t port;
  };
  // Port 0 and port 65535 are both accepted, the two ends of the 16-bit range.
  const Case cases[] = {
      {"0.0.0.0:4100", "0.0.0.0", 4100},
      {"127.0.0.1:0", "127.0.0.1", 0},
      {"localhost:65535", "localhost", 65535},
      {"[::1]:4100", "::1", 4100},
      {"[::]:80", "::", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto target = parse_bind_text(c.text);
    ASSERT_TRUE(target.has_value()) << target.error();
    EXPECT_EQ(target->host, c.host);
    EXPECT_EQ(target->port, c.port);
  }
}

TEST(BindAddress, RejectsTextsWithoutHostOrValidPort) {
  struct Case {
    std::string text;
    std::string error;
  };
  // A missing or malformed host part gives "invalid socket address", including a bracketed IPv4
  // address or name. An empty, out-of-range, signed, spaced or non-numeric port gives "invalid
  // port value".
  const Case cases[] = {
      {"", "invalid socket address"},
      {"127.0.0.1", "invalid socket address"},
      {":4100", "invalid socket address"},
      {"[]:4100", "invalid socket address"},
      {"[127.0.0.1]:4100", "invalid socket address"},
      {"[localhost]:4100", "invalid socket address"},
      {"[::1:4100", "invalid socket address"},
      {"127.0.0.1:", "invalid port value"},
      {"127.0.0.1:65536", "invalid port value"},
      {"127.0.0.1:-1", "invalid port value"},
      {"127.0.0.1:41 00", "invalid port value"},
      {"127.0.0.1:http", "invalid port value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto target = parse_bind_text(c.text);
    ASSERT_FALSE(target.has_value());
    EXPECT_EQ(target.error(), c.error);
  }
}

}  // namespace
}  // namespace relay
