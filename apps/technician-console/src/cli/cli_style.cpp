// Help and error texts as styled spans, rendered plain or with terminal colours.
#include "cli/cli_style.hpp"

#include <cstring>

namespace console {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// Plain has no escape, so render adds no reset after it; the final return covers only values
// outside the enumerators.
std::string_view escape_for(Style style) {
  switch (style) {
    case Style::kPlain:
      return "";
    case Style::kHeading:
      return "\x1b[1m\x1b[4m";
    case Style::kLiteral:
      return "\x1b[1m";
    case Style::kError:
      return "\x1b[1m\x1b[31m";
  }
  return "";
}

}  // namespace

void append(StyledText& out, Style style, std::string_view text) {
  // Empty text adds no span, so callers may pass empty pieces.
  if (text.empty()) return;
  // Merging keeps one span per run of a style: appending "x" and then "y", both plain, leaves the
  // single span "xy".
  if (!out.spans.empty() && out.spans.back().style == style) {
    out.spans.back().text += text;
  } else {
    out.spans.push_back(StyledSpan{style, std::string(text)});
  }
}

void append(StyledText& out, const StyledText& more) {
  for (const StyledSpan& span : more.spans) append(out, span.style, span.text);
}

std::string render(const StyledText& text, bool colour) {
  std::string out;
  for (const StyledSpan& span : text.spans) {
    const std::string_view escape = colour ? escape_for(span.style) : "";
    out += escape;
    out += span.text;
    // Each styled span is closed with a reset, so a style never carries into the next span.
    if (!escape.empty()) out += kReset;
  }
  return out;
}

bool colour_allowed(bool stream_is_terminal, const char* no_color, const char* term) {
  // Any value of NO_COLOR, even an empty one, turns colour off; an unset TERM still allows colour.
  if (!stream_is_terminal || no_color != nullptr) return false;
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace console
