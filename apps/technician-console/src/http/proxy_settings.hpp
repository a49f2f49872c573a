// Which proxy, if any, a request goes through, read from the proxy environment variables.
#pragma once

#include <string>
#include <string_view>

namespace console {

// The proxy for a request to `host` (an IPv6 address may keep its brackets) over `scheme`
// ("http" or "https"), or the empty text for a direct connection.
// no_proxy, else NO_PROXY: "*" exempts every host; otherwise a list separated by commas,
// blanks or tabs, an entry's trailing '.' ignored, as is the host's. For a host name, an entry
// (one leading '.' ignored) exempts the host it names and its subdomains, compared without
// case. For an IP address host (IPv6 in brackets or not), only an entry that is an address of
// the same family counts: it exempts that address alone, or, written with a "/bits" suffix, the
// addresses of that network ("/0": every address of the family); a name never exempts an
// address. Then the proxy: http_proxy for http; https_proxy, else HTTPS_PROXY for https;
// else all_proxy, else ALL_PROXY. A variable set to the empty text counts as unset.
[[nodiscard]] std::string proxy_for(std::string_view scheme, std::string_view host);

// True when `proxy` (a proxy_for result) is an HTTP proxy: written without a scheme, or with
// "http://" or "https://", compared without case. Such a proxy is sent the absolute URL on the
// request line; any other (a SOCKS proxy) only tunnels the connection.
[[nodiscard]] bool is_http_proxy(std::string_view proxy);

// `proxy` with the password of its user information ("scheme://user:password@host") shown as
// "***"; unchanged when it names no password. The user information runs to the last '@', so a
// password is hidden even in a URL too malformed to use.
[[nodiscard]] std::string without_password(std::string_view proxy);

// `text` with every occurrence of `proxy` replaced by without_password(proxy), for error texts
// of the HTTP library, which quote the proxy as it was given; a text that ends in a start of
// `proxy` reaching into its password ends in its start up to the password and "***" instead.
[[nodiscard]] std::string hiding_proxy_password(std::string_view text, std::string_view proxy);

}  // namespace console
