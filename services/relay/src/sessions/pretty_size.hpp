// The size of a text in the pretty layout, at any depth.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace relay {

// A value's pretty text written at depth 0: every line break in it is followed by two blanks a
// level, so the same value written `depth` levels deeper takes 2 * depth more bytes per break.
struct PrettySize {
  std::size_t bytes = 0;
  std::size_t line_breaks = 0;

  std::size_t at_depth(std::size_t depth) const { return bytes + 2 * depth * line_breaks; }
};

// The size of `pretty_text`, written at depth 0. Pretty text holds line feeds only as line
// breaks: inside strings they are escaped.
inline PrettySize measure_pretty_text(std::string_view pretty_text) {
  PrettySize size{pretty_text.size(), 0};
  const char* p = pretty_text.data();
  const char* const end = p + pretty_text.size();
  while (const auto* line_feed =
             static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
    ++size.line_breaks;
    p = line_feed + 1;
  }
  return size;
}

}  // namespace relay
