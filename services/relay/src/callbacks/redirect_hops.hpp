// Deciding, hop by hop, where a request goes next when its reply redirects it, and which hops
// may carry a credential.
//
// A client that follows redirects itself keeps a RedirectRules record and runs a loop: send the
// Hop, read the reply's status and Location, ask next_hop what follows, and stop when it answers
// nothing (the reply is final) or an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace relay {

// Scheme, host and port of a url: scheme and host in lower case, the port as decimal text with
// the scheme's default filled in when the url names none. An IPv6 host's zone id is kept apart,
// as written after its "%25" (or bare "%") and in its own letter case: the same address on
// another interface is another host.
struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::string port;
  std::string zone_id = {};  // empty when the host has none

  bool operator==(const UrlOrigin&) const = default;
};

// The origin of the absolute url `url`; the error describes why it has none (not an absolute
// url, no host).
[[nodiscard]] tl::expected<UrlOrigin, std::string> url_origin(std::string_view url);

// What a redirect may do.
struct RedirectRules {
  int max_redirects = 10;
  std::vector<std::string> schemes = {"http", "https"};  // lower case
};

// How a hop is sent. 301, 302 and 303 turn a POST into a GET without body or Content-Type; 307
// and 308 keep the method and body of the hop they answer.
enum class HopMethod { kPostWithBody, kGetWithoutBody };

// One request of a redirect chain.
struct Hop {
  std::string url;  // absolute
  HopMethod method = HopMethod::kPostWithBody;
  int redirects_taken = 0;  // 0 for the first request of the chain
};

// The hop that follows `hop` when its reply had `status` and, when it sent one, the Location
// header value `location`. Nothing when the reply is final: a status other than 301, 302, 303,
// 307 and 308, or one of those without a Location or with one that is blank (white space
// only). Errors:
// - "Number of redirects hit maximum amount: Maximum ({max}) redirects followed" when the chain
//   already holds rules.max_redirects redirects;
// - "invalid redirect location ({location}): {reason}" when the Location does not resolve
//   against hop.url to an absolute url;
// - "Unsupported protocol: redirect to a {scheme} url refused" for a scheme outside rules.schemes.
[[nodiscard]] tl::expected<std::optional<Hop>, std::string> next_hop(
    const RedirectRules& rules, const Hop& hop, long status,
    const std::optional<std::string>& location);

// True when `url` has an origin equal to `trusted`: only such hops may carry a credential meant
// for `trusted`. A url without an origin never does.
[[nodiscard]] bool shares_origin(const UrlOrigin& trusted, std::string_view url);

}  // namespace relay
