// Laying out compact JSON text that the relay keeps instead of a value tree.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include <json_records/writer.hpp>

namespace relay {

namespace compact_json_detail {

// The closing quotation mark of the string whose contents start at `p`. A quotation mark is
// escaped when an odd run of backslashes stands right before it; memchr finds candidates fast,
// which matters for megabyte strings such as capture frames.
inline const char* closing_quote(const char* p, const char* end) {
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

inline bool ends_token(char c) { return c == ',' || c == ']' || c == '}' || c == ':'; }

template <class Out>
void break_line(Out& out, std::size_t level) {
  out.push_back('\n');
  out.append(level * 2, ' ');
}

}  // namespace compact_json_detail

// Appends `compact_json` to `out` in the pretty layout, as a value standing `depth` arrays and
// objects deep. REQUIRES: `compact_json` is one value as jsonrec writes it in the compact layout
// (no white space outside strings); the result then equals jsonrec's pretty text of that value.
// `out` is a std::string or any output with its append(data, size), append(count, char) and
// push_back(char).
template <class Out>
void append_pretty_json(Out& out, std::string_view compact_json, std::size_t depth) {
  using compact_json_detail::break_line;
  const char* p = compact_json.data();
  const char* const end = p + compact_json.size();
  std::size_t level = depth;
  while (p < end) {
    const char c = *p;
    if (c == '"') {
      const char* close = compact_json_detail::closing_quote(p + 1, end);
      const char* after = close == end ? end : close + 1;
      out.append(p, static_cast<std::size_t>(after - p));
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
      out.append(": ", 2);
      ++p;
    } else {
      const char* token_end = p + 1;
      while (token_end < end && !compact_json_detail::ends_token(*token_end)) ++token_end;
      out.append(p, static_cast<std::size_t>(token_end - p));
      p = token_end;
    }
  }
}

// Writes `compact_json` (REQUIRES as above) as the writer's next value, in its layout.
void write_compact_json(jsonrec::Writer& writer, std::string_view compact_json);

}  // namespace relay
