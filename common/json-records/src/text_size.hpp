// How much room the text of a free value needs, found without writing it.
#pragma once

#include <cstddef>

#include "json_records/value.hpp"
#include "json_records/writer.hpp"

namespace jsonrec::detail {

// Room enough, or nearly, for the text of `v` standing `depth` deep in `layout`: exact for
// strings without escapes and the layout's punctuation, the longest form for a number. A text
// written into room taken at once never moves and touches each page once; grown step by step,
// each step copies it into fresh pages, which for a document of many small members costs more
// than writing it.
std::size_t text_size_bound(const Value& v, std::size_t depth, Layout layout);

}  // namespace jsonrec::detail
