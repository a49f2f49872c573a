// Looking up a value in a request's query text, without any decoding.
#pragma once

#include <optional>
#include <string_view>

namespace relay {

// The value of the first '&'-separated pair of `query` whose key (the text before the pair's
// first '=') equals `name` byte for byte: everything after that '=', further '=' included.
// Pairs without '=' are skipped. Nothing when no pair matches. The view points into `query`.
std::optional<std::string_view> find_query_param(std::string_view query, std::string_view name);

}  // namespace relay
