// Laying out compact JSON text that the relay keeps instead of a value tree.
#include "sessions/compact_json_layout.hpp"

#include <cstring>

namespace relay {

namespace {

void break_line(std::string& out, std::size_t level) {
  out.push_back('\n');
  out.append(level * 2, ' ');
}

// The closing quotation mark of the string whose contents start at `p`. A quotation mark is
// escaped when an odd run of backslashes stands right before it; memchr finds candidates fast,
// which matters for megabyte strings such as capture frames.
const char* closing_quote(const char* p, const char* end) {
  const char* const contents = p;
  for (;;) {
    const auto* quote =
        static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
    if (quote == nullptr) return end;
    const char* run = quote;
    while (run > contents && run[-1] == '\\') --run;
    if ((quote - run) % 2 == 0) return quote;
    p = quote + 1;
  }
}

bool ends_token(char c) { return c == ',' || c == ']' || c == '}' || c == ':'; }

}  // namespace

void append_pretty_json(std::string& out, std::string_view compact_json, std::size_t depth) {
  const char* p = compact_json.data();
  const char* const end = p + compact_json.size();
  std::size_t level = depth;
  while (p < end) {
    const char c = *p;
    if (c == '"') {
      const char* close = closing_quote(p + 1, end);
      const char* after = close == end ? end : close + 1;
      out.append(p, after);
      p = after;
    } else if (c == '{' || c == '[') {
      const char empty_close = c == '{' ? '}' : ']';
      if (p + 1 < end && p[1] == empty_close) {
        out.append(p, 2);
        p += 2;
      } else {
        out.push_back(c);
        break_line(out, ++level);
        ++p;
      }
    } else if (c == '}' || c == ']') {
      break_line(out, --level);
      out.push_back(c);
      ++p;
    } else if (c == ',') {
      out.push_back(',');
      break_line(out, level);
      ++p;
    } else if (c == ':') {
      out += ": ";
      ++p;
    } else {
      const char* token_end = p + 1;
      while (token_end < end && !ends_token(*token_end)) ++token_end;
      out.append(p, token_end);
      p = token_end;
    }
  }
}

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
