#include "callbacks/redirect_hops.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace relay {
namespace {

TEST(UrlOrigin, FillsTheDefaultPortAndIgnoresLetterCaseOfSchemeAndHost) {
  struct Case {
    std::string url;
    UrlOrigin origin;
  };
  const Case cases[] = {
      {"http://127.0.0.1:4000/api", {"http", "127.0.0.1", "4000"}},
      {"HTTP://Example.COM/api", {"http", "example.com", "80"}},
      {"https://example.com/", {"https", "example.com", "443"}},
      {"https://example.com:443", {"https", "example.com", "443"}},
      {"http://user:pw@example.com:81/x?q#f", {"http", "example.com", "81"}},
      {"http://[::1]:9/x", {"http", "[::1]", "9"}},
      {"http://[FE80::1%25Eth0]:9/x", {"http", "[fe80::1]", "9", "Eth0"}},
      {"http://[fe80::1%eth0]/x", {"http", "[fe80::1]", "80", "eth0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto origin = url_origin(c.url);
    ASSERT_TRUE(origin) << origin.error();
    EXPECT_EQ(*origin, c.origin);
  }
  for (const std::string url : {"", "/relative/path", "127.0.0.1/x"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(url_origin(url));
  }
}

TEST(SharesOrigin, OnlyTheSameSchemeHostAndPortShare) {
  const UrlOrigin trusted{"http", "127.0.0.1", "4000"};
  struct Case {
    std::string url;
    bool shares;
  };
  const Case cases[] = {
      {"http://127.0.0.1:4000/other/path", true},
      {"HTTP://127.0.0.1:4000", true},
      {"http://127.0.0.1:4001/api", false},
      {"https://127.0.0.1:4000/api", false},
      {"http://localhost:4000/api", false},
      {"http://127.0.0.1:4000@evil.example/api", false},
      {"not a url", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(shares_origin(trusted, c.url), c.shares);
  }
  EXPECT_TRUE(shares_origin(UrlOrigin{"http", "example.com", "80"}, "http://EXAMPLE.com:80/x"));
}

TEST(SharesOrigin, AnIpv6ZoneIdMustMatchByteForByte) {
  const auto trusted = url_origin("http://[fe80::1%25eth0]:4000/api");
  ASSERT_TRUE(trusted) << trusted.error();
  struct Case {
    std::string url;
    bool shares;
  };
  const Case cases[] = {
      {"http://[fe80::1%25eth0]:4000/other", true},  {"http://[FE80::1%eth0]:4000/", true},
      {"http://[fe80::1%25eth1]:4000/api", false},   {"http://[fe80::1%25ETH0]:4000/api", false},
      {"http://[fe80::1%25eth%30]:4000/api", false}, {"http://[fe80::1%25eth0x]:4000/api", false},
      {"http://[fe80::1]:4000/api", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(shares_origin(*trusted, c.url), c.shares);
  }
  EXPECT_FALSE(
      shares_origin(UrlOrigin{"http", "[fe80::1]", "4000"}, "http://[fe80::1%25eth0]:4000/"));
}

TEST(NextHop, FollowsOnlyRedirectStatusesWithALocationAndSetsTheMethod) {
  const RedirectRules rules;
  const Hop post{"http://a.test:1/api/x", HopMethod::kPostWithBody, 0};
  const Hop get{"http://a.test:1/api/x", HopMethod::kGetWithoutBody, 3};
  struct Case {
    long status;
    const Hop* from;
    std::optional<std::string> location;
    std::optional<HopMethod> method;  // nothing: the reply is final
  };
  const Case cases[] = {
      {301, &post, "/y", HopMethod::kGetWithoutBody},
      {302, &post, "/y", HopMethod::kGetWithoutBody},
      {303, &post, "/y", HopMethod::kGetWithoutBody},
      {307, &post, "/y", HopMethod::kPostWithBody},
      {308, &post, "/y", HopMethod::kPostWithBody},
      {307, &get, "/y", HopMethod::kGetWithoutBody},
      {302, &post, std::nullopt, std::nullopt},
      {307, &post, "", std::nullopt},
      {302, &post, " \t ", std::nullopt},
      {300, &post, "/y", std::nullopt},
      {304, &post, "/y", std::nullopt},
      {305, &post, "/y", std::nullopt},
      {200, &post, "/y", std::nullopt},
      {404, &post, "/y", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.location.value_or("(no location)"));
    const auto next = next_hop(rules, *c.from, c.status, c.location);
    ASSERT_TRUE(next) << next.error();
    ASSERT_EQ(next->has_value(), c.method.has_value());
    if (!c.method) continue;
    EXPECT_EQ((*next)->method, *c.method);
    EXPECT_EQ((*next)->url, "http://a.test:1/y");
    EXPECT_EQ((*next)->redirects_taken, c.from->redirects_taken + 1);
  }
}

TEST(NextHop, ResolvesLocationsAgainstTheHopThatWasRedirected) {
  const Hop hop{"http://a.test:1/api/remote/x?q=1", HopMethod::kPostWithBody, 0};
  struct Case {
    std::string location;
    std::string url;
  };
  const Case cases[] = {
      {"/moved", "http://a.test:1/moved"},      {"moved", "http://a.test:1/api/remote/moved"},
      {"../up", "http://a.test:1/api/up"},      {"//b.test:2/p", "http://b.test:2/p"},
      {"https://b.test/p", "https://b.test/p"}, {"HTTP://b.test/p", "http://b.test/p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    const auto next = next_hop(RedirectRules{}, hop, 307, c.location);
    ASSERT_TRUE(next && *next) << (next ? "final" : next.error());
    EXPECT_EQ((*next)->url, c.url);
  }
}

TEST(NextHop, RefusesTheEleventhRedirectOtherSchemesAndUnresolvableLocations) {
  const Hop tenth{"http://a.test/x", HopMethod::kPostWithBody, 10};
  const auto over = next_hop(RedirectRules{}, tenth, 302, "/y");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(),
            "Number of redirects hit maximum amount: Maximum (10) redirects followed");
  EXPECT_TRUE(next_hop(RedirectRules{3, {"http"}}, Hop{"http://a.test/x", {}, 2}, 302, "/y"));
  EXPECT_FALSE(next_hop(RedirectRules{3, {"http"}}, Hop{"http://a.test/x", {}, 3}, 302, "/y"));

  const Hop first{"http://a.test/x", HopMethod::kPostWithBody, 0};
  for (const std::string location : {"ftp://a.test/x", "file:///etc/passwd", "gopher://a.test"}) {
    SCOPED_TRACE(location);
    const auto refused = next_hop(RedirectRules{}, first, 302, location);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Unsupported protocol: redirect to a "))
        << refused.error();
  }
  const auto https_only = next_hop(RedirectRules{10, {"https"}}, first, 302, "http://b.test/");
  ASSERT_FALSE(https_only);
  EXPECT_EQ(https_only.error(), "Unsupported protocol: redirect to a http url refused");

  const auto unresolvable = next_hop(RedirectRules{}, first, 302, "http://[::1/x");
  ASSERT_FALSE(unresolvable);
  EXPECT_TRUE(unresolvable.error().starts_with("invalid redirect location (http://[::1/x): "))
      << unresolvable.error();
}

}  // namespace
}  // namespace relay
