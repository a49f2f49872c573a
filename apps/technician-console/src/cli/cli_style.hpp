// Help and error texts as styled spans, rendered plain or with terminal colours.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

enum class Style {
  kPlain,
  kHeading,  // "Usage:", "Options:", "Commands:"
  kLiteral,  // what the user types as is: command and option names
  kError,    // the "error:" tag
};

struct StyledSpan {
  Style style = Style::kPlain;
  std::string text;
};

struct StyledText {
  std::vector<StyledSpan> spans;
};

// Appends `text` in `style`; adjacent spans of one style are merged.
void append(StyledText& out, Style style, std::string_view text);
void append(StyledText& out, const StyledText& more);

// The text with terminal escape sequences when `colour` is set, else bare.
[[nodiscard]] std::string render(const StyledText& text, bool colour);

// Colour is used only on a terminal, and only when NO_COLOR is unset and TERM is
// not "dumb". `no_color` and `term` are the variables' values, null when unset.
[[nodiscard]] bool colour_allowed(bool stream_is_terminal, const char* no_color, const char* term);

}  // namespace console
