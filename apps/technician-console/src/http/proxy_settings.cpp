// Which proxy, if any, a request goes through, read from the proxy environment variables.
#include "http/proxy_settings.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "util/ascii_case.hpp"

namespace console {
namespace {

// The variable's value, or nothing when it is unset or empty.
std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  return std::string_view(value);
}

std::optional<std::string_view> first_variable(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto value = variable(name)) return value;
  }
  return std::nullopt;
}

// An IP address in network byte order: 4 bytes for IPv4, 16 for IPv6.
struct IpAddress {
  int family = AF_UNSPEC;
  std::array<unsigned char, 16> bytes{};
  unsigned bit_count() const { return family == AF_INET ? 32 : 128; }
};

std::optional<IpAddress> ip_address(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  const std::string terminated(text);
  IpAddress address;
  for (int family : {AF_INET, AF_INET6}) {
    if (inet_pton(family, terminated.c_str(), address.bytes.data()) == 1) {
      address.family = family;
      return address;
    }
  }
  return std::nullopt;
}

// The prefix length of a "/bits" suffix: decimal digits only, at most `limit`.
std::optional<unsigned> prefix_bits(std::string_view text, unsigned limit) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned bits = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    bits = bits * 10 + static_cast<unsigned>(c - '0');
  }
  if (bits > limit) return std::nullopt;
  return bits;
}

bool same_prefix(const IpAddress& a, const IpAddress& b, unsigned bits) {
  const unsigned whole_bytes = bits / 8;
  for (unsigned i = 0; i < whole_bytes; ++i) {
    if (a.bytes[i] != b.bytes[i]) return false;
  }
  if (bits % 8 == 0) return true;
  const auto mask = static_cast<unsigned char>(0xFF << (8 - bits % 8));
  return (a.bytes[whole_bytes] & mask) == (b.bytes[whole_bytes] & mask);
}

// True when `entry` is an address of `host`'s family equal to it, or a network "address/bits"
// of that family holding it. "/0" holds every address of the family.
bool exempted_address(const IpAddress& host, std::string_view entry) {
  const std::size_t slash = entry.find('/');
  const auto network = ip_address(entry.substr(0, slash));
  if (!network || network->family != host.family) return false;
  std::optional<unsigned> bits = host.bit_count();
  if (slash != std::string_view::npos) {
    bits = prefix_bits(entry.substr(slash + 1), host.bit_count());
  }
  return bits && same_prefix(host, *network, *bits);
}

// True when `entry` names the host name `host` or a domain above it, without case.
bool exempted_name(std::string_view host, std::string_view entry) {
  if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
  if (entry.empty()) return false;
  if (equal_ignoring_case(host, entry)) return true;
  return host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
         equal_ignoring_case(host.substr(host.size() - entry.size()), entry);
}

std::string_view without_trailing_dot(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

bool exempted(std::string_view host, std::string_view no_proxy) {
  if (no_proxy == "*") return true;
  host = without_trailing_dot(host);
  const std::optional<IpAddress> host_address = ip_address(host);
  std::size_t start = 0;
  while (start <= no_proxy.size()) {
    std::size_t end = no_proxy.find_first_of(", \t", start);
    if (end == std::string_view::npos) end = no_proxy.size();
    const std::string_view entry = without_trailing_dot(no_proxy.substr(start, end - start));
    if (host_address ? exempted_address(*host_address, entry) : exempted_name(host, entry)) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Where the password of the user information ("scheme://user:password@host") stands: from
// after the colon to the last '@', so that even a URL too malformed to use has it found.
struct PasswordSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

std::optional<PasswordSpan> password_span(std::string_view proxy) {
  const std::size_t separator = proxy.find("://");
  const std::size_t user_start = separator == std::string_view::npos ? 0 : separator + 3;
  const std::size_t at = proxy.rfind('@');
  if (at == std::string_view::npos || at < user_start) return std::nullopt;
  const std::size_t colon = proxy.substr(0, at).find(':', user_start);
  if (colon == std::string_view::npos) return std::nullopt;
  return PasswordSpan{colon + 1, at};
}

}  // namespace

std::string proxy_for(std::string_view scheme, std::string_view host) {
  if (auto no_proxy = first_variable({"no_proxy", "NO_PROXY"});
      no_proxy && exempted(host, *no_proxy)) {
    return {};
  }
  std::optional<std::string_view> proxy =
      scheme == "https" ? first_variable({"https_proxy", "HTTPS_PROXY"}) : variable("http_proxy");
  if (!proxy) proxy = first_variable({"all_proxy", "ALL_PROXY"});
  return proxy ? std::string(*proxy) : std::string();
}

bool is_http_proxy(std::string_view proxy) {
  if (proxy.empty()) return false;
  const std::size_t separator = proxy.find("://");
  if (separator == std::string_view::npos) return true;
  const std::string_view scheme = proxy.substr(0, separator);
  return equal_ignoring_case(scheme, "http") || equal_ignoring_case(scheme, "https");
}

std::string without_password(std::string_view proxy) {
  const std::optional<PasswordSpan> password = password_span(proxy);
  if (!password) return std::string(proxy);
  return std::string(proxy.substr(0, password->start))
      .append("***")
      .append(proxy.substr(password->end));
}

std::string hiding_proxy_password(std::string_view text, std::string_view proxy) {
  if (proxy.empty()) return std::string(text);
  const std::string hidden = without_password(proxy);
  std::string out;
  for (std::size_t found = text.find(proxy); found != std::string_view::npos;
       found = text.find(proxy)) {
    out.append(text.substr(0, found)).append(hidden);
    text.remove_prefix(found + proxy.size());
  }
  // The library cuts its texts at a fixed length, so a long proxy URL may be quoted only up to
  // somewhere in or after its password.
  if (const std::optional<PasswordSpan> password = password_span(proxy)) {
    for (std::size_t length = std::min(text.size(), proxy.size()); length > password->start;
         --length) {
      if (text.ends_with(proxy.substr(0, length))) {
        text.remove_suffix(length);
        return out.append(text).append(proxy.substr(0, password->start)).append("***");
      }
    }
  }
  return out.append(text);
}

}  // namespace console
