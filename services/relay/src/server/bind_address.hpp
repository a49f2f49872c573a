// The listen address text: a host name or IP address (IPv6 in brackets), a colon and a port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace relay {

struct BindTarget {
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;
};

// Splits `text` at its last ':' into host and port. Errors: "invalid socket address" when there
// is no ':' or no host before it, or when the host is in square brackets but is not an IPv6
// address; "invalid port value" when the port is not a decimal number
// from 0 to 65535.
[[nodiscard]] tl::expected<BindTarget, std::string> parse_bind_text(std::string_view text);

}  // namespace relay
