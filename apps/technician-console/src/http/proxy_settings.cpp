// Which proxy, if any, a request goes through, read from the proxy environment variables.
#include "http/proxy_settings.hpp"

#include <arpa/inet.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>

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

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<std::uint32_t> ipv4_address(std::string_view text) {
  in_addr address{};
  if (inet_pton(AF_INET, std::string(text).c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

// True when `entry` is an IPv4 network "a.b.c.d/bits" that holds the address `host`.
bool in_network(std::string_view host, std::string_view entry) {
  const std::size_t slash = entry.find('/');
  if (slash == std::string_view::npos) return false;
  const auto host_address = ipv4_address(host);
  const auto network = ipv4_address(entry.substr(0, slash));
  const std::string bits_text(entry.substr(slash + 1));
  char* end = nullptr;
  const unsigned long bits = std::strtoul(bits_text.c_str(), &end, 10);
  if (!host_address || !network || bits_text.empty() || *end != '\0' || bits > 32) return false;
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (*host_address & mask) == (*network & mask);
}

bool exempted_by(std::string_view host, std::string_view entry) {
  if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
  if (entry.empty()) return false;
  if (equal_ignoring_case(host, entry) || in_network(host, entry)) return true;
  return host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
         equal_ignoring_case(host.substr(host.size() - entry.size()), entry);
}

bool exempted(std::string_view host, std::string_view no_proxy) {
  if (no_proxy == "*") return true;
  std::size_t start = 0;
  while (start <= no_proxy.size()) {
    std::size_t end = no_proxy.find_first_of(", ", start);
    if (end == std::string_view::npos) end = no_proxy.size();
    if (exempted_by(host, no_proxy.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string proxy_for(std::string_view scheme, std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (auto no_proxy = first_variable({"no_proxy", "NO_PROXY"}); no_proxy && exempted(host, *no_proxy)) {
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

}  // namespace console
