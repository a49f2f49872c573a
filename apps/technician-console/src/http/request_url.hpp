// Request URLs for libcurl: the text as typed, parsed strictly, and redirect targets.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace console {

// `url` with every blank replaced by "%20". A blank cannot stand in a request line, and the
// relay compares ids byte for byte, so this is the one change made to a typed URL: every other
// byte, '%', '+' and UTF-8 included, is sent as it is.
[[nodiscard]] std::string with_blanks_encoded(std::string_view url);

// Parses `url` into `handle` with blanks encoded and nothing else escaped; a scheme is required
// and must be http or https. Error: "builder error" over the reason (a control byte, for one).
[[nodiscard]] Result<void> set_request_url(CURLU* handle, const std::string& url);

// Moves `handle` to the redirect target `location`, by the same rules whether it is absolute or
// relative: a relative one is first resolved against the URL `handle` holds, its bytes kept as
// they are. Error: the reason, such as "URL scheme is not allowed".
[[nodiscard]] Result<void> set_redirect_url(CURLU* handle, std::string_view location);

// How one request to the URL `handle` holds goes out: through `proxy` (empty: directly), with
// `target` on the request line when set. The library would escape the non-ASCII bytes of the
// path it writes there, so the console gives the path and query itself, except to an HTTP proxy
// for plain http, which gets the absolute URL that the library writes unescaped. A SOCKS proxy
// only tunnels the connection, so through one the path is given as on a direct connection.
struct HopRoute {
  std::string proxy;
  std::optional<std::string> target;
};

// The route for the URL in `handle`, by the proxy environment variables. Error: the library's
// reason when a part of the URL cannot be read.
[[nodiscard]] Result<HopRoute> hop_route(CURLU* handle);

}  // namespace console
