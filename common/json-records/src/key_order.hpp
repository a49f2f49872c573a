// Putting object members in held order: ascending bytes of their keys, each key once.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "json_records/value.hpp"

namespace jsonrec::detail {

// Moves `count` members starting at `members` into a new object in ascending key order; of a
// repeated key the last one is kept. The members left behind are moved-from.
Object take_in_key_order(std::pair<std::string, Value>* members, std::size_t count);

}  // namespace jsonrec::detail
