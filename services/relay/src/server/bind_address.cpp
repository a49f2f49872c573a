// The listen address text: a host name or IP address (IPv6 in brackets), a colon and a port.
#include "server/bind_address.hpp"

#include <charconv>
#include <system_error>

#include <boost/asio/ip/address_v6.hpp>

namespace relay {

namespace {

constexpr std::string_view kInvalidSocketAddress = "invalid socket address";

[[nodiscard]] tl::expected<std::uint16_t, std::string> parse_port(std::string_view text) {
  std::uint16_t port = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, port);
  if (text.empty() || error != std::errc() || stop != end) {
    return tl::unexpected(std::string("invalid port value"));
  }
  return port;
}

}  // namespace

tl::expected<BindTarget, std::string> parse_bind_text(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    return tl::unexpected(std::string(kInvalidSocketAddress));
  }
  std::string_view host = text.substr(0, colon);
  if (host.starts_with('[') || host.ends_with(']')) {
    // Brackets hold an IPv6 address only; a name or IPv4 address in them is never looked up.
    if (host.size() < 2 || !host.starts_with('[') || !host.ends_with(']')) {
      return tl::unexpected(std::string(kInvalidSocketAddress));
    }
    host = host.substr(1, host.size() - 2);
    boost::system::error_code ec;
    boost::asio::ip::make_address_v6(std::string(host), ec);
    if (ec) return tl::unexpected(std::string(kInvalidSocketAddress));
  }
  if (host.empty()) return tl::unexpected(std::string(kInvalidSocketAddress));
  auto port = parse_port(text.substr(colon + 1));
  if (!port) return tl::unexpected(port.error());
  return BindTarget{std::string(host), *port};
}

}  // namespace relay
