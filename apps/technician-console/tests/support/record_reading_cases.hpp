// Table checks shared by the record reading tests: refusals with their messages, and the range
// of the integer fields.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <json_records/read_error.hpp>

namespace console_test {

// "ok" or the reading error's display text, so that one table column holds either outcome.
template <auto read>
std::string outcome(std::string_view text) {
  const auto result = read(text);
  return result ? std::string("ok") : result.error().display();
}

// A text that `read` (an `outcome` of some reader) must refuse with the display text `expected`.
struct ReadErrorCase {
  const char* name;
  std::string (*read)(std::string_view);
  std::string text;
  std::string expected;
};

// Checks each case's outcome.
template <class Cases>
void expect_read_errors(const Cases& cases) {
  for (const ReadErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(c.text), c.expected);
  }
}

// One integer field of type T, with the text around its value and the reader of that field.
template <class T>
struct IntegerSlot {
  const char* field;
  std::string prefix;
  std::string suffix;
  std::function<jsonrec::ReadResult<T>(std::string_view)> read;
};

// A value text for an integer field and what reading it gives.
template <class T>
struct IntegerCase {
  std::string value_text;
  std::optional<T> expected;  // taken value, or else:
  std::string message;
  std::size_t end_offset;  // bytes from the value's start to the error's point
};

// Puts every case's value text into every slot and checks the value taken, or the message and
// its position on line 1.
template <class Slots, class Cases>
void expect_integer_cases(const Slots& slots, const Cases& cases) {
  for (const auto& slot : slots) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(slot.field) + " = " + c.value_text);
      const auto result = slot.read(slot.prefix + c.value_text + slot.suffix);
      if (c.expected) {
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_EQ(*result, *c.expected);
      } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().display(), c.message + " at line 1 column " +
                                                std::to_string(slot.prefix.size() + c.end_offset));
      }
    }
  }
}

}  // namespace console_test
