// Laying out compact JSON text that the relay keeps instead of a value tree.
#include "sessions/compact_json_layout.hpp"

namespace relay {

void write_compact_json(jsonrec::Writer& writer, std::string_view compact_json) {
  const bool pretty = writer.layout() == jsonrec::Layout::pretty;
  writer.laid_out_value([&](std::string& out, std::size_t depth) {
    if (pretty) {
      append_pretty_json(out, compact_json, depth);
    } else {
      out.append(compact_json);
    }
  });
}

}  // namespace relay
