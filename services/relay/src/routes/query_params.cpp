// Looking up a value in a request's query text, without any decoding.
#include "routes/query_params.hpp"

namespace relay {

std::optional<std::string_view> find_query_param(std::string_view query, std::string_view name) {
  for (;;) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace relay
