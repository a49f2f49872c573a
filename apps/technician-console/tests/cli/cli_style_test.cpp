/*
 * Checks StyledText, where append adds text in a style and merges it into the previous span when
 * the style matches. render emits the text bare, or wraps each non-plain span in escape sequences.
 * colour_allowed makes the colour choice from the terminal flag and the NO_COLOR and TERM
 * variables.
 */
#include "cli/cli_style.hpp"

#include <gtest/gtest.h>

namespace console {
namespace {

StyledText sample() {
  StyledText text;
  append(text, Style::kError, "error:");
  append(text, Style::kPlain, " bad ");
  append(text, Style::kLiteral, "--relay");
  // Plain spans, even empty ones, add no escape sequence, so this empty span leaves no trace in
  // either render.
  append(text, Style::kPlain, "");
  append(text, Style::kPlain, "\n");
  append(text, Style::kHeading, "Usage:");
  return text;
}

TEST(CliStyle, PlainRenderingIsTheBareText) {
  EXPECT_EQ(render(sample(), false), "error: bad --relay\nUsage:");
}

// Each styled span opens with its own sequences and closes with a reset. Error and heading spans
// open with two sequences, literal spans with one.
TEST(CliStyle, ColouredRenderingWrapsEachStyledSpanAndResets) {
  EXPECT_EQ(render(sample(), true),
            "\x1b[1m\x1b[31merror:\x1b[0m bad \x1b[1m--relay\x1b[0m\n"
            "\x1b[1m\x1b[4mUsage:\x1b[0m");
}

TEST(CliStyle, AdjacentSpansOfOneStyleMerge) {
  StyledText text;
  append(text, Style::kPlain, "a");
  append(text, Style::kPlain, "b");
  append(text, Style::kLiteral, "c");
  ASSERT_EQ(text.spans.size(), 2u);
  EXPECT_EQ(text.spans[0].text, "ab");
}

TEST(CliStyle, ColourOnlyOnATerminalThatAllowsIt) {
  struct Case {
    bool terminal;
    const char* no_color;
    const char* term;
    bool colour;
  };
  // NO_COLOR turns colour off whenever it is set, even to an empty string. An unset TERM still
  // allows colour, while TERM=dumb or a non-terminal does not.
  const Case cases[] = {
      {true, nullptr, "xterm-256color", true},   {true, nullptr, nullptr, true},
      {false, nullptr, "xterm-256color", false}, {true, "1", "xterm-256color", false},
      {true, "", "xterm-256color", false},       {true, nullptr, "dumb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.terminal << " NO_COLOR=" << (c.no_color ? c.no_color : "(unset)")
                 << " TERM=" << (c.term ? c.term : "(unset)"));
    EXPECT_EQ(colour_allowed(c.terminal, c.no_color, c.term), c.colour);
  }
}

}  // namespace
}  // namespace console
