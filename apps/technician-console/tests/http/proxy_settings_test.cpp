#include "http/proxy_settings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <test_support/scoped_environment.hpp>

namespace console {
namespace {

using Settings = test_support::ScopedEnvironment::Settings;

// Every proxy variable unset, then `settings`.
Settings only(Settings settings) {
  Settings all;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                           "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    all.emplace_back(name, std::nullopt);
  }
  all.insert(all.end(), settings.begin(), settings.end());
  return all;
}

TEST(ProxySettings, PicksTheVariableOfTheSchemeThenTheGeneralOne) {
  const struct {
    Settings settings;
    const char* scheme;
    std::string proxy;
  } cases[] = {
      {{}, "http", ""},
      {{{"http_proxy", "http://p1:8080"}}, "http", "http://p1:8080"},
      {{{"HTTP_PROXY", "http://upper:1"}}, "http", ""},
      {{{"http_proxy", "http://p1:8080"}}, "https", ""},
      {{{"HTTPS_PROXY", "http://p2:1"}}, "https", "http://p2:1"},
      {{{"https_proxy", "http://p3:1"}, {"HTTPS_PROXY", "http://p2:1"}}, "https", "http://p3:1"},
      {{{"http_proxy", ""}, {"ALL_PROXY", "socks5://p4:1"}}, "http", "socks5://p4:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proxy + " for " + c.scheme);
    const test_support::ScopedEnvironment environment(only(c.settings));
    EXPECT_EQ(proxy_for(c.scheme, "relay.example"), c.proxy);
  }
}

TEST(ProxySettings, NoProxyExemptsNamedHostsTheirSubdomainsAddressesAndNetworks) {
  const struct {
    const char* no_proxy;
    const char* host;
    bool exempt;
  } cases[] = {
      {"*", "anything.example", true},
      {"relay.example", "relay.example", true},
      {"relay.example", "RELAY.Example", true},
      {".example", "relay.example", true},
      {"example", "a.b.example", true},
      {"example", "badexample", false},
      {"other, relay.example", "relay.example", true},
      {"10.0.0.0/8", "10.1.2.3", true},
      {"10.0.0.0/8", "11.1.2.3", false},
      {"::1", "[::1]", true},
      {"", "relay.example", false},
      // Trailing dots, on the entry or the host, and tabs between entries.
      {"relay.example.", "relay.example", true},
      {"relay.example", "relay.example.", true},
      {".example.", "a.example.", true},
      {"other\trelay.example", "relay.example", true},
      {"other,\t relay.example", "relay.example", true},
      // An address entry matches only the same address, never as a text suffix.
      {"0.0.1", "127.0.0.1", false},
      {".0.0.1", "127.0.0.1", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1.", "127.0.0.1", true},
      {"127.0.0.10", "127.0.0.1", false},
      {"localhost", "127.0.0.1", false},
      // Networks: every prefix length of the family, "/0" holding all its addresses.
      {"127.0.0.0/8", "127.200.0.1", true},
      {"127.0.0.1/32", "127.0.0.1", true},
      {"127.0.0.0/32", "127.0.0.1", false},
      {"192.168.1.128/25", "192.168.1.200", true},
      {"192.168.1.128/25", "192.168.1.100", false},
      {"0.0.0.0/0", "203.0.113.7", true},
      {"0.0.0.0/0", "[::1]", false},
      {"10.0.0.0/33", "10.0.0.1", false},
      {"10.0.0.0/", "10.0.0.0", false},
      {"10.0.0.0/+8", "10.0.0.1", false},
      {"10.0.0.0/x", "10.0.0.0", false},
      // IPv6 hosts, with or without brackets, against exact addresses and networks.
      {"[::1]", "[::1]", true},
      {"0:0::1", "[::1]", true},
      {"::2", "[::1]", false},
      {"fd00::/8", "[fd12:3456::1]", true},
      {"[fd00::]/8", "[fd12:3456::1]", true},
      {"fd00::/16", "[fd12:3456::1]", false},
      {"2001:db8::/33", "[2001:db8:7fff::1]", true},
      {"2001:db8::/33", "[2001:db8:8000::1]", false},
      {"::/0", "[2001:db8::1]", true},
      {"::/0", "127.0.0.1", false},
      {"::1/129", "[::1]", false},
      {"1", "[::1]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.no_proxy) + " / " + c.host);
    const test_support::ScopedEnvironment environment(
        only({{"http_proxy", "http://proxy:3128"}, {"NO_PROXY", c.no_proxy}}));
    EXPECT_EQ(proxy_for("http", c.host), c.exempt ? "" : "http://proxy:3128");
  }
}

TEST(ProxySettings, OnlyAProxyWithoutSchemeOrWithAnHttpSchemeIsAnHttpProxy) {
  const struct {
    const char* proxy;
    bool http;
  } cases[] = {
      {"", false},
      {"proxy:3128", true},
      {"http://proxy:3128", true},
      {"HTTPS://proxy:3128", true},
      {"socks4://proxy:1080", false},
      {"socks4a://proxy:1080", false},
      {"socks5://proxy:1080", false},
      {"Socks5h://proxy:1080", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proxy);
    EXPECT_EQ(is_http_proxy(c.proxy), c.http);
  }
}

TEST(ProxySettings, APasswordIsHiddenWhereverTheProxyIsQuoted) {
  const struct {
    const char* proxy;
    const char* shown;
  } cases[] = {
      {"socks6://user:s3cret@127.0.0.1:1", "socks6://user:***@127.0.0.1:1"},
      {"user:s3cret@proxy:3128", "user:***@proxy:3128"},
      {"http://user:pa/ss:w@rd@[::1", "http://user:***@[::1"},
      {"http://user:@proxy", "http://user:***@proxy"},
      {"http://user@proxy:3128", "http://user@proxy:3128"},
      {"http://proxy:3128", "http://proxy:3128"},
      {"proxy:3128/a@b", "proxy:***@b"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proxy);
    EXPECT_EQ(without_password(c.proxy), c.shown);
  }
  const char* proxy = "http://u:s3cret@h:99999";
  EXPECT_EQ(hiding_proxy_password(
                "Unsupported proxy syntax in 'http://u:s3cret@h:99999', 'http://u:s3cret@h:99999'",
                proxy),
            "Unsupported proxy syntax in 'http://u:***@h:99999', 'http://u:***@h:99999'");
  EXPECT_EQ(hiding_proxy_password("no proxy named", ""), "no proxy named");
}

TEST(ProxySettings, APasswordIsHiddenWhereACutTextQuotesOnlyTheStartOfTheProxy) {
  const std::string proxy = "socks6://user:s3cret@" + std::string(300, 'h') + ":1";
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"for '" + proxy.substr(0, 250), "for 'socks6://user:***"},
      {"for '" + proxy.substr(0, 16), "for 'socks6://user:***"},
      {"for '" + proxy.substr(0, 14), "for 'socks6://user:"},
      {"'" + proxy + "' and '" + proxy.substr(0, 30),
       "'" + without_password(proxy) + "' and 'socks6://user:***"},
      {"ends in s3cret", "ends in s3cret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hiding_proxy_password(c.text, proxy), c.shown);
  }
}

}  // namespace
}  // namespace console
