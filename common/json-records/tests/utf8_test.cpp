// UTF-8 well-formedness.
#include "json_records/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, AcceptsWellFormedAndRefusesMalformedSequences) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii text, long enough for the eight-byte path", true},
      {"\xC3\xA9", true},           // é
      {"\xE2\x88\x92", true},       // minus sign
      {"\xF0\x9F\x98\x80", true},   // an emoji
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC0\xAF", false},          // overlong '/'
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC3", false},              // truncated
      {"abcdefgh\xFF", false},      // after the fast path
      {"\x80", false},              // a lone continuation byte
      {"\xEF\xBB\xBF{}", true},     // a byte-order mark is text like any other
      {std::string("\0", 1), true},
      {"\xE2\x82", false},          // cut short
      {"\xF0\x80\x80\xAF", false},  // overlong
      {"\xF5\x80\x80\x80", false},  // no such lead byte
      {"\xFF", false},
      {"\xE2\x28\xA1", false},    // bad second byte
      {"\xE2\x82\x28", false},    // bad third byte
      {"ok\xC3\xA9\xC3", false},  // cut short at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(jsonrec::is_valid_utf8(c.bytes), c.valid);
  }
}

}  // namespace

TEST(Utf8SequenceLength, CountsOnlyTheWellFormedSequenceAtTheStart) {
  const struct {
    std::string_view bytes;
    std::size_t length;
  } kCases[] = {
      {"", 0},
      {"a\xC3\xA9", 1},
      {"\xC3\xA9z", 2},
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xC2\x85", 2},          // a C1 control is still well-formed
      {"\x80", 0},              // a stray continuation byte
      {"\xC0\xAF", 0},          // overlong
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"\xE2\x82", 0},          // cut short
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(jsonrec::utf8_sequence_length(c.bytes), c.length);
  }
}
