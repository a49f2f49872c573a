// Laying out compact JSON text that the relay keeps instead of a value tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <json_records/writer.hpp>

namespace relay {

// Appends `compact_json` to `out` in the pretty layout, as a value standing `depth` arrays and
// objects deep. REQUIRES: `compact_json` is one value as jsonrec writes it in the compact layout
// (no white space outside strings); the result then equals jsonrec's pretty text of that value.
void append_pretty_json(std::string& out, std::string_view compact_json, std::size_t depth);

// Writes `compact_json` (REQUIRES as above) as the writer's next value, in its layout.
void write_compact_json(jsonrec::Writer& writer, std::string_view compact_json);

}  // namespace relay
