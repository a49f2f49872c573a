// Deciding, hop by hop, where a redirected request goes next.
#include "callbacks/redirect_hops.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "callbacks/curl_url.hpp"
#include "process/ascii_case.hpp"

namespace relay {

namespace {

// Parses `url`, or resolves it against `base` when one is given (a relative reference then
// counts from there). Schemes unknown to the parser are kept so that the caller can refuse them
// by name.
tl::expected<CurlUrl, std::string> parse_or_resolve(std::string_view url, const std::string* base) {
  CurlUrl parsed(curl_url());
  if (!parsed) return tl::unexpected(std::string("out of memory parsing url"));
  if (url.find('\0') != std::string_view::npos) {
    return tl::unexpected(std::string(curl_url_strerror(CURLUE_MALFORMED_INPUT)));
  }
  if (base != nullptr) {
    const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, base->c_str(), 0);
    if (code != CURLUE_OK) return tl::unexpected(std::string(curl_url_strerror(code)));
  }
  const CURLUcode code =
      curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE);
  if (code != CURLUE_OK) return tl::unexpected(std::string(curl_url_strerror(code)));
  return parsed;
}

bool is_followed_status(long status) {
  constexpr std::array<long, 5> kFollowed = {301, 302, 303, 307, 308};
  return std::find(kFollowed.begin(), kFollowed.end(), status) != kFollowed.end();
}

// A blank Location names no target: resolved against the hop it would only send the request
// back where it came from, so the reply is as final as one without the header.
bool names_a_target(const std::optional<std::string>& location) {
  return location && location->find_first_not_of(" \t\r\n") != std::string::npos;
}

}  // namespace

tl::expected<UrlOrigin, std::string> url_origin(std::string_view url) {
  auto parsed = parse_or_resolve(url, nullptr);
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  const auto scheme = curl_url_part(parsed->get(), CURLUPART_SCHEME);
  const auto host = curl_url_part(parsed->get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return tl::unexpected(std::string("url has no host"));
  const auto port = curl_url_part(parsed->get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  const auto zone_id = curl_url_part(parsed->get(), CURLUPART_ZONEID);
  return UrlOrigin{lower_case_ascii(*scheme), lower_case_ascii(*host), port.value_or(""),
                   zone_id.value_or("")};
}

tl::expected<std::optional<Hop>, std::string> next_hop(const RedirectRules& rules, const Hop& hop,
                                                       long status,
                                                       const std::optional<std::string>& location) {
  if (!is_followed_status(status) || !names_a_target(location)) return std::optional<Hop>();
  if (hop.redirects_taken >= rules.max_redirects) {
    return tl::unexpected("Number of redirects hit maximum amount: Maximum (" +
                          std::to_string(rules.max_redirects) + ") redirects followed");
  }
  auto resolved = parse_or_resolve(*location, &hop.url);
  if (!resolved) {
    return tl::unexpected("invalid redirect location (" + *location + "): " + resolved.error());
  }
  const auto url = curl_url_part(resolved->get(), CURLUPART_URL);
  const auto scheme = curl_url_part(resolved->get(), CURLUPART_SCHEME);
  if (!url || !scheme) {
    return tl::unexpected("invalid redirect location (" + *location + "): no absolute url");
  }
  const std::string lower_scheme = lower_case_ascii(*scheme);
  if (std::find(rules.schemes.begin(), rules.schemes.end(), lower_scheme) == rules.schemes.end()) {
    return tl::unexpected("Unsupported protocol: redirect to a " + lower_scheme + " url refused");
  }
  const bool becomes_get = status == 301 || status == 302 || status == 303;
  return std::optional<Hop>(
      Hop{*url, becomes_get ? HopMethod::kGetWithoutBody : hop.method, hop.redirects_taken + 1});
}

bool shares_origin(const UrlOrigin& trusted, std::string_view url) {
  const auto origin = url_origin(url);
  return origin && *origin == trusted;
}

}  // namespace relay
