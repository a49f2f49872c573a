// Request URLs for libcurl: the text as typed, parsed strictly, and redirect targets.
#include "http/request_url.hpp"

#include <cstring>
#include <utility>

#include "http/http_client.hpp"
#include "http/proxy_settings.hpp"
#include "http/url_reference.hpp"

namespace console {
namespace {

// Sets the absolute URL `text` without any escaping or decoding.
Result<void> set_url_text(CURLU* handle, std::string_view text) {
  if (handle == nullptr) return tl::unexpected(make_error(std::string(kOutOfMemory)));
  const std::string encoded = with_blanks_encoded(text);
  CURLUcode code = curl_url_set(handle, CURLUPART_URL, encoded.c_str(), 0);
  if (code != CURLUE_OK) return tl::unexpected(make_error(curl_url_strerror(code)));
  char* scheme = nullptr;
  code = curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0);
  const bool web =
      code == CURLUE_OK && (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
  curl_free(scheme);
  if (!web) return tl::unexpected(make_error("URL scheme is not allowed"));
  return {};
}

// One part of the URL in `handle`, as it holds it. Error: the library's reason.
Result<std::string> url_part(CURLU* handle, CURLUPart part) {
  char* text = nullptr;
  const CURLUcode code = curl_url_get(handle, part, &text, 0);
  if (code != CURLUE_OK) return tl::unexpected(make_error(curl_url_strerror(code)));
  std::string copy = text;
  curl_free(text);
  return copy;
}

}  // namespace

std::string with_blanks_encoded(std::string_view url) {
  std::string encoded;
  encoded.reserve(url.size());
  for (char c : url) {
    if (c == ' ') {
      encoded += "%20";
    } else {
      encoded += c;
    }
  }
  return encoded;
}

Result<void> set_request_url(CURLU* handle, const std::string& url) {
  return with_context(set_url_text(handle, url), "builder error");
}

Result<void> set_redirect_url(CURLU* handle, std::string_view location) {
  if (has_scheme(location)) return set_url_text(handle, location);
  // Resolved here, not by the library, which would escape the bytes of a relative one.
  Result<std::string> current = url_part(handle, CURLUPART_URL);
  if (!current) return tl::unexpected(current.error());
  return set_url_text(handle, resolve_reference(*current, location));
}

Result<HopRoute> hop_route(CURLU* handle) {
  Result<std::string> scheme = url_part(handle, CURLUPART_SCHEME);
  if (!scheme) return tl::unexpected(scheme.error());
  Result<std::string> host = url_part(handle, CURLUPART_HOST);
  if (!host) return tl::unexpected(host.error());
  HopRoute route{proxy_for(*scheme, *host), std::nullopt};
  if (*scheme == "http" && is_http_proxy(route.proxy)) return route;
  Result<std::string> target = url_part(handle, CURLUPART_PATH);
  if (!target) return tl::unexpected(target.error());
  Result<std::string> query = url_part(handle, CURLUPART_QUERY);
  if (query) {
    target->append("?").append(*query);
  } else if (query.error().message != curl_url_strerror(CURLUE_NO_QUERY)) {
    return tl::unexpected(query.error());
  }
  route.target = std::move(*target);
  return route;
}

}  // namespace console
