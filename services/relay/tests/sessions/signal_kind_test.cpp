/*
 * Table tests for is_blank_signal_kind and signal_capability. Empty text and text made only of
 * ASCII or Unicode White_Space characters, in UTF-8, must count as blank, while any other
 * character, including invisible look-alikes, must not. Only kinds whose bytes begin with the
 * lowercase prefix control must map to "control"; every other kind maps to "signal".
 */
#include "sessions/signal_kind.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace relay {
namespace {

TEST(SignalKind, KindsOfOnlyUnicodeWhiteSpaceAreBlank) {
  const struct {
    std::string_view kind;
    bool blank;
  } cases[] = {
      {"", true},
      {"   ", true},
      {"\t\n\v\f\r", true},
      {"\xC2\x85\xC2\xA0", true},          // U+0085, U+00A0
      {"\xE1\x9A\x80", true},              // U+1680
      {"\xE2\x80\x80\xE2\x80\x8A", true},  // U+2000, U+200A
      {"\xE2\x80\xA8\xE2\x80\xA9", true},  // U+2028, U+2029
      {"\xE2\x80\xAF\xE2\x81\x9F", true},  // U+202F, U+205F
      {"\xE3\x80\x80", true},              // U+3000
      {" \xE3\x80\x80\t", true},
      {"x", false},
      {" control.x ", false},
      {"\xE2\x80\x8B", false},  // U+200B ZERO WIDTH SPACE is not White_Space
      {"\xEF\xBB\xBF", false},  // U+FEFF neither
      {"\xE1\xA0\x8E", false},  // U+180E neither
      {"\xE3\x80\x80x\xE3\x80\x80", false},
  };
  // Mixed runs of blanks count as blank, but one non-blank character anywhere, even between
  // blanks, makes the kind non-blank.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind));
    EXPECT_EQ(is_blank_signal_kind(c.kind), c.blank);
  }
}

TEST(SignalKind, OnlyKindsBeginningWithControlNeedTheControlCapability) {
  const struct {
    std::string_view kind;
    std::string_view capability;
  } cases[] = {
      {"control.mouse_move", "control"},
      {"control", "control"},
      {"controlx", "control"},
      {"control ", "control"},
      {"contro", "signal"},
      {"Control.mouse_move", "signal"},
      {"CONTROL", "signal"},
      {" control.x", "signal"},
      {"capture.request", "signal"},
      {"capture.control", "signal"},
  };
  // The prefix check works on raw bytes with no case folding or trimming: controlx and "control "
  // count, but Control and " control.x" do not, nor does control appearing later in the kind.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind));
    EXPECT_EQ(signal_capability(c.kind), c.capability);
  }
}

}  // namespace
}  // namespace relay
