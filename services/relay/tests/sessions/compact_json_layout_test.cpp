/*
 * Checks that write_compact_json, given the compact text of a value, makes a Writer emit exactly
 * the bytes that writing the parsed value tree would. written_nested places the value at several
 * nesting depths, after siblings and keys. expect_same_as_tree compares both paths in pretty and
 * compact layouts. Two tests feed it hand-picked texts and random values. Each comparison starts
 * from to_json of the tree, so the text that is laid out again is always compact library output,
 * even when a source case had blanks.
 */
#include "sessions/compact_json_layout.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include <json_records/record.hpp>
#include <json_records/value.hpp>
#include <json_records/writer.hpp>

namespace relay {
namespace {

// `write_value` as the last element or member of `depth` nested containers, arrays and objects
// in turn, each with a sibling before it, so that separators and keys precede the value.
template <class WriteValue>
std::string written_nested(std::size_t depth, jsonrec::Layout layout, WriteValue write_value) {
  std::string out;
  jsonrec::Writer writer(out, layout);
  // Even levels open an array with a null sibling. Odd levels open an object with member a set to
  // null and then key b, so the value becomes b's member. At depth 2 in compact layout this writes
  // [null,{"a":null,"b":VALUE}].
  for (std::size_t level = 0; level < depth; ++level) {
    if (level % 2 == 0) {
      writer.begin_array();
      writer.null();
    } else {
      writer.begin_object();
      writer.key("a");
      writer.null();
      writer.key("b");
    }
  }
  write_value(writer);
  // The post-decrement test runs level from depth - 1 down to 0 and stops without wrapping.
  // Containers close in reverse order of opening, so each end call matches its begin.
  for (std::size_t level = depth; level-- > 0;) {
    if (level % 2 == 0) {
      writer.end_array();
    } else {
      writer.end_object();
    }
  }
  return out;
}

// The value written from its tree and from its compact text, in both layouts and at depths 0 to
// 6, must give the same bytes.
void expect_same_as_tree(const jsonrec::Value& value) {
  // The compact text is derived from the tree, so both sides start from the same value, and the
  // trace shows which value failed.
  const std::string compact = jsonrec::to_json(value, jsonrec::Layout::compact);
  SCOPED_TRACE(compact);
  for (const jsonrec::Layout layout : {jsonrec::Layout::pretty, jsonrec::Layout::compact}) {
    // Depth 0 checks the value as the whole document. In pretty layout, deeper levels make the
    // relaid text follow a separator and key and take an indent that grows with depth.
    for (std::size_t depth = 0; depth <= 6; ++depth) {
      SCOPED_TRACE("depth " + std::to_string(depth));
      const std::string from_tree =
          written_nested(depth, layout, [&](jsonrec::Writer& w) { w.value(value); });
      const std::string from_text = written_nested(
          depth, layout, [&](jsonrec::Writer& w) { write_compact_json(w, compact); });
      ASSERT_EQ(from_text, from_tree);
    }
  }
}

// The value 1 inside levels brackets, for example nested_arrays(2) is [[1]].
std::string nested_arrays(int levels) {
  return std::string(levels, '[') + "1" + std::string(levels, ']');
}

// Every key holds a '[' so a bracket inside a string appears at each level. For example,
// nested_objects(1) is {"k[":{}}.
std::string nested_objects(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += R"({"k[":)";
  text += "{}";
  return text + std::string(levels, '}');
}

TEST(CompactJsonLayout, RelaidTextEqualsTheTreeWrittenPretty) {
  // Covers literals, number spellings just inside and past the unsigned and signed 64-bit ranges,
  // exponent and trailing-zero forms, strings whose escapes or contents look like structure, empty
  // and nested containers, a repeated key, a text with blanks between tokens, and deep nesting.
  const std::string cases[] = {
      "null",
      "true",
      "false",
      "0",
      "-0",
      "-0.0",
      "1e16",
      "1e+16",
      "1E15",
      "1.5e-7",
      "0.00001",
      "-12.5",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "123456789012345678901234567890",
      R"("")",
      R"("plain")",
      R"("a,b:c{d}[e]")",
      R"("{}[]")",
      R"("\"")",
      R"("\\")",
      R"("\\\"")",
      R"("\\\\")",
      R"("ends with backslash \\")",
      R"("quote \" mid, and \\\" run")",
      R"("\u00e9 \u0001 \u001f \n \t \r \b \f \/ \u2028")",
      R"("\ud83d\ude00 😀 é")",
      R"("\"},{\"")",
      "{}",
      "[]",
      "[{}]",
      "[[]]",
      R"({"a":[]})",
      "[[],[[]],{},[{}]]",
      R"({"":{"":""}})",
      R"({"b":1,"a":[1,2.50,{"c":null}],"a":"last"})",
      R"({"]":"[","}":"{",",":":",":":","})",
      R"({"\"":"\\","\\":"\""})",
      R"([-0.0,1e16,1e15,1e-5,1e-6,5e-324,1.7976931348623157e308])",
      R"({"dataBase64":"QUJDREVGR0hJSktMTU5PUA==QUJDREVGR0hJSktMTU5PUA==QUJDREVG","fileName":"a b.png"})",
      R"([" ", "\tx", {"k": [ 1 , 2 ] } ])",
      nested_arrays(126),
      nested_objects(60),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // Each case must parse. A failure prints the parser's error instead of comparing.
    const auto value = jsonrec::read_json<jsonrec::Value>(text);
    ASSERT_TRUE(value.has_value()) << value.error().display();
    expect_same_as_tree(*value);
  }
}

// A random value built from pieces that matter to the layout: structural characters, quotes
// and backslash runs inside strings and keys, empty containers, and numbers of every form.
class RandomValues {
 public:
  // A fixed seed gives the same sequence of values on every run.
  explicit RandomValues(std::uint64_t seed) : random_(seed) {}

  jsonrec::Value next(int depth) {
    // At depth 0 only cases 0 to 4 (null, bool, number, text) can come up, which ends the
    // recursion. Above that, arrays take two of eight draws and objects one.
    switch (random_() % (depth > 0 ? 8 : 5)) {
      case 0:
        return nullptr;
      case 1:
        return random_() % 2 == 0;
      case 2:
        return number();
      case 3:
      case 4:
        return text();
      case 5:
      case 6: {
        jsonrec::Array array;
        // Zero to three elements, each one level shallower, so empty arrays occur often.
        for (std::uint64_t n = random_() % 4; n > 0; --n) array.push_back(next(depth - 1));
        return array;
      }
      default: {
        // Keys also come from text(), so they can be empty or repeat within one object.
        std::vector<std::pair<std::string, jsonrec::Value>> members;
        for (std::uint64_t n = random_() % 4; n > 0; --n)
          members.emplace_back(text(), next(depth - 1));
        return jsonrec::make_object(std::move(members));
      }
    }
  }

 private:
  jsonrec::Value number() {
    static const double kDoubles[] = {-0.0, 0.5, 1e16, 1e15, 1e-6, 1e-5, -2.5e-300, 1e300};
    // An unsigned value over the full 64-bit range, or a negative int64 made from a value shifted
    // right by one so that its negation fits, or one of the listed doubles.
    switch (random_() % 3) {
      case 0:
        return random_();
      case 1:
        return -static_cast<std::int64_t>(random_() >> 1);
      default:
        return kDoubles[random_() % std::size(kDoubles)];
    }
  }

  std::string text() {
    // Zero to five pieces joined, so empty strings, backslash runs before quotes, control bytes
    // and multi-byte characters all occur.
    static const std::string_view kPieces[] = {"a",  ",",    ":",  "{",    "}", "[", "]",  "\"",
                                               "\\", "\\\"", "\n", "\x01", "é", " ", "{}", "[]"};
    std::string out;
    for (std::uint64_t n = random_() % 6; n > 0; --n)
      out += kPieces[random_() % std::size(kPieces)];
    return out;
  }

  std::mt19937_64 random_;
};

TEST(CompactJsonLayout, RelaidTextEqualsTheTreeForRandomValues) {
  // With a fixed seed, a failing value index repeats on the next run.
  RandomValues values(20240611);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE("value " + std::to_string(i));
    // Depth 5 bounds recursion, since next only recurses with depth - 1.
    expect_same_as_tree(values.next(5));
  }
}

}  // namespace
}  // namespace relay
