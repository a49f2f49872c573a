// Reading records: both forms, field kinds, every message and its position.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <variant>

#include "json_records/record.hpp"
#include "test_records.hpp"

namespace {

using jsonrec_test::Join;
using jsonrec_test::Numbers;
using jsonrec_test::Signal;
using jsonrec_test::Single;

// Reduces one read to a single comparable string: "accepted" when `read_json<T>` succeeds,
// otherwise the error's display text, which in the cases below is the message followed by " at
// line L column C".
template <class T>
std::string error_of(const std::string& text) {
  auto result = jsonrec::read_json<T>(text);
  if (result) return "accepted";
  return result.error().display();
}

// One input text and the outcome expected for it, so a table of cases can be checked by one loop.
struct Case {
  std::string text;
  std::string expected;  // display text of the error, or "accepted"
};

// `read` is a plain function pointer, so callers pass an instantiation such as `&error_of<Join>`.
// SCOPED_TRACE adds the input text to any failure report, which identifies the failing entry in a
// long table. EXPECT_EQ rather than ASSERT lets the remaining cases run after one fails.
void run_cases(const std::vector<Case>& cases, std::string (*read)(const std::string&)) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.text), c.expected);
  }
}

TEST(RecordReading, JoinRequestForms) {
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"null", "invalid type: null, expected struct JoinSessionRequest at line 1 column 4"},
      {"\"x\"",
       "invalid type: string \"x\", expected struct JoinSessionRequest at line 1 column 3"},
      {"12", "invalid type: integer `12`, expected struct JoinSessionRequest at line 1 column 2"},
      {"{}", "missing field `participant_id` at line 1 column 2"},
      {R"({"participant_id":"p","role":"r"})", "missing field `token` at line 1 column 33"},
      {"[]",
       "invalid length 0, expected struct JoinSessionRequest with 3 elements at line 1 column 2"},
      {R"(["p","r"])",
       "invalid length 2, expected struct JoinSessionRequest with 3 elements at line 1 column 9"},
      {R"(["p","r","t"])", "accepted"},
      {R"(["p","r","t","x"])", "trailing characters at line 1 column 14"},
      {R"(["p","r","t",])", "trailing comma at line 1 column 14"},
      {R"(["p","r","t",)", "trailing characters at line 1 column 13"},
      {R"(["p","r","t" x)", "trailing characters at line 1 column 14"},
      {R"(["p","r","t")", "EOF while parsing a list at line 1 column 12"},
      {R"(["p",])", "trailing comma at line 1 column 6"},
      {R"(["p",)", "EOF while parsing a value at line 1 column 5"},
      {R"(["p")", "EOF while parsing a list at line 1 column 4"},
      {R"(["p" "r"])", "expected `,` or `]` at line 1 column 6"},
      {R"({"participant_id":null,"participant_id":"p"})",
       "invalid type: null, expected a string at line 1 column 22"},
      {R"({"participant_id":"p","participant_id" :"q"})",
       "duplicate field `participant_id` at line 1 column 39"},
      {R"({"x":1,"x":[2],"participant_id":"p","role":"r","token":"t"})", "accepted"},
      {R"({"x":tru})", "expected ident at line 1 column 9"},
      {R"({"participant_id":"p","\u0072ole":"r","token":"t"})", "accepted"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"[\"p\",\"r\",\"t\"] \n\t\r\n", "accepted"},
      {R"(["p","r","t"]["p","r","t"])", "trailing characters at line 1 column 14"},
      {"\nx", "expected value at line 2 column 1"},
      {"{\n  \"participant_id\": 5\n}",
       "invalid type: integer `5`, expected a string at line 2 column 21"},
      {R"({"participant_id" "p"})", "expected `:` at line 1 column 19"},
      {R"({"participant_id":"p" "role"})", "expected `,` or `}` at line 1 column 23"},
      {R"({"participant_id":"p",})", "trailing comma at line 1 column 23"},
      {R"({"participant_id":"p",)", "EOF while parsing a value at line 1 column 22"},
      {R"({"participant_id")", "EOF while parsing an object at line 1 column 17"},
      {R"({"participant_id":"p")", "EOF while parsing an object at line 1 column 21"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"({"participant_id":[1]})",
       "invalid type: sequence, expected a string at line 1 column 18"},
      {R"({"participant_id":{}})", "invalid type: map, expected a string at line 1 column 18"},
      {R"({"participant_id":true})",
       "invalid type: boolean `true`, expected a string at line 1 column 22"},
      {R"({"participant_id":1.5})",
       "invalid type: floating point `1.5`, expected a string at line 1 column 21"},
  };
  // The messages name the record "JoinSessionRequest", the name given in its record_spec, not the
  // C++ type name.
  run_cases(cases, &error_of<Join>);
}

TEST(RecordReading, StringSyntax) {
  const std::vector<Case> cases = {
      {R"(["p)", "EOF while parsing a string at line 1 column 3"},
      {R"(["\q"])", "invalid escape at line 1 column 4"},
      {R"(["\u12G4"])", "invalid escape at line 1 column 7"},
      {R"(["\u12)", "EOF while parsing a string at line 1 column 6"},
      {R"(["\u1"])", "invalid escape at line 1 column 6"},
      {R"(["\uD800\u1"])", "invalid escape at line 1 column 12"},
      {R"(["\uDC00"])", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"(["\uD800"])", "unexpected end of hex escape at line 1 column 9"},
      {R"(["\uD800\n"])", "unexpected end of hex escape at line 1 column 10"},
      {R"(["\uD800\u0041"])", "lone leading surrogate in hex escape at line 1 column 14"},
      {"[\"a\x01\"]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[\"a\n\"]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"[\"\xFF\"]", "invalid unicode code point at line 1 column 4"},
      {R"(["\ud83d\ude00","\"\\\/\b\f\n\r\t","t"])", "accepted"},
      {"[\"\xC3\xA9\",\"r\",\"t\"]", "accepted"},
      {R"(["p","r",nul])", "expected ident at line 1 column 13"},
      {R"(["p","r",n)", "EOF while parsing a value at line 1 column 10"},
  };
  run_cases(cases, &error_of<Join>);
}

// A number's kind is settled before the field's type is checked. 18446744073709551616, one past
// the u64 maximum, becomes a floating point value and so is a type error, while -1 is a negative
// integer and so a value error. "-0", "1.0" and "1e3" are all floating point.
TEST(RecordReading, UnsignedField) {
  const std::vector<Case> cases = {
      {"0", "accepted"},
      {"18446744073709551615", "accepted"},
      {"007", "invalid number at line 1 column 2"},
      {"18446744073709551616",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 20"},
      {"-1", "invalid value: integer `-1`, expected u64 at line 1 column 2"},
      {"-9223372036854775808",
       "invalid value: integer `-9223372036854775808`, expected u64 at line 1 column 20"},
      {"-9223372036854775809",
       "invalid type: floating point `-9.223372036854776e+18`, expected u64 at line 1 column 20"},
      {"-0", "invalid type: floating point `-0.0`, expected u64 at line 1 column 2"},
      {"1.0", "invalid type: floating point `1.0`, expected u64 at line 1 column 3"},
      {"1e3", "invalid type: floating point `1000.0`, expected u64 at line 1 column 3"},
      {"\"5\"", "invalid type: string \"5\", expected u64 at line 1 column 3"},
      {"+5", "expected value at line 1 column 1"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+]", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"null", "invalid type: null, expected u64 at line 1 column 4"},
  };
  run_cases(cases, &error_of<std::uint64_t>);
  // Checks that the maximum actually reaches the field, not only that reading succeeds.
  EXPECT_EQ(*jsonrec::read_json<std::uint64_t>("18446744073709551615"), 18446744073709551615ULL);
}

// Integers outside [-2147483648, 2147483647] are value errors. Any fraction or exponent form, even
// "12.0", is a type error.
TEST(RecordReading, SignedAndBooleanFields) {
  run_cases(
      {
          {"2147483647", "accepted"},
          {"-2147483648", "accepted"},
          {"2147483648", "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
          {"-2147483649", "invalid value: integer `-2147483649`, expected i32 at line 1 column 11"},
          {"12.0", "invalid type: floating point `12.0`, expected i32 at line 1 column 4"},
          {"12.5", "invalid type: floating point `12.5`, expected i32 at line 1 column 4"},
          {"-0", "invalid type: floating point `-0.0`, expected i32 at line 1 column 2"},
          {"\"1\"", "invalid type: string \"1\", expected i32 at line 1 column 3"},
      },
      &error_of<std::int32_t>);
  // Written as `-2147483647 - 1` because the literal 2147483648 does not fit in int, so
  // `-2147483648` would have a wider type. This form keeps the expected value an int.
  EXPECT_EQ(*jsonrec::read_json<std::int32_t>("-2147483648"), -2147483647 - 1);
  // Only the literals true and false are booleans. A cut-short "tru" reports end of input at
  // column 3.
  run_cases(
      {
          {"true", "accepted"},
          {"1", "invalid type: integer `1`, expected a boolean at line 1 column 1"},
          {"null", "invalid type: null, expected a boolean at line 1 column 4"},
          {"tru", "EOF while parsing a value at line 1 column 3"},
      },
      &error_of<bool>);
}

// An absent `to` is allowed, but `payload` must be present even though null is an accepted
// payload. Declared fields are checked for duplicates even when both values are null. Inside the
// free payload value, a repeated key such as "a" is accepted.
TEST(RecordReading, OptionalAndFreeValueFields) {
  run_cases(
      {
          {R"({"payload":null})", "accepted"},
          {R"({"to":null,"to":null,"payload":1})", "duplicate field `to` at line 1 column 15"},
          {R"({"payload":1,"payload":1})", "duplicate field `payload` at line 1 column 22"},
          {R"({"to":"x"})", "missing field `payload` at line 1 column 10"},
          {R"({"to":5,"payload":1})",
           "invalid type: integer `5`, expected a string at line 1 column 7"},
          {"[null]", "invalid length 1, expected struct Signal with 2 elements at line 1 column 6"},
          {"[null,{\"a\":[1,2,{}]}]", "accepted"},
          {R"({"payload":{"a":1,"a":2}})", "accepted"},
          {R"({"payload":[1,]})", "trailing comma at line 1 column 15"},
          {R"({"payload":{"a":1,}})", "trailing comma at line 1 column 19"},
      },
      &error_of<Signal>);
  // Inside a free value the later duplicate wins and keys come out sorted: {"b":1,"a":2,"a":3}
  // writes as {"a":3,"b":1}.
  auto signal = jsonrec::read_json<Signal>(R"({"payload":{"b":1,"a":2,"a":3}})");
  ASSERT_TRUE(signal);
  EXPECT_FALSE(signal->to.has_value());
  EXPECT_EQ(jsonrec::to_json(signal->payload, jsonrec::Layout::compact), R"({"a":3,"b":1})");
}

// A list of records accepts elements in both the array and the object form of Join. "[[]]" is
// Single's array form holding an empty list.
TEST(RecordReading, ListsAndNestedRecords) {
  run_cases(
      {
          {R"({"joins":{}})", "invalid type: map, expected a sequence at line 1 column 9"},
          {R"({"joins":[null]})",
           "invalid type: null, expected struct JoinSessionRequest at line 1 column 14"},
          {R"({"joins":[["p","r","t"],{"participant_id":"p","role":"r","token":"t"}]})",
           "accepted"},
          {R"({"joins":[["p","r","t"] 1]})", "expected `,` or `]` at line 1 column 25"},
          {R"({"joins":[["p","r","t"],]})", "trailing comma at line 1 column 25"},
          {R"({"joins":[{}]})", "missing field `participant_id` at line 1 column 12"},
          {"[]", "invalid length 0, expected struct Single with 1 element at line 1 column 2"},
          {"[[]]", "accepted"},
      },
      &error_of<Single>);
}

// What a free value holds for a number: the kind and, for doubles, the exact bits (so that -0.0
// and 0.0 differ).
std::string held_number(const jsonrec::Value& v) {
  // The alternatives are tried in turn. A value holding a string, null or a container gives "no
  // number", which matches no expected text.
  if (const auto* u = std::get_if<std::uint64_t>(&v.data)) return "u64 " + std::to_string(*u);
  if (const auto* i = std::get_if<std::int64_t>(&v.data)) return "i64 " + std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v.data)) {
    return "double bits " + std::to_string(std::bit_cast<std::uint64_t>(*d));
  }
  return "no number";
}

// The expected-side twin of held_number's double branch, so equal bits give identical strings.
std::string held_double(double d) {
  return "double bits " + std::to_string(std::bit_cast<std::uint64_t>(d));
}

// A number read as a free value keeps the narrowest fitting form. A non-negative integer that fits
// becomes u64, a negative one that fits becomes i64, and anything else, including -0 and every
// fraction or exponent form, becomes a double. Only overflow to infinity is an error.
TEST(FreeValueReading, NumbersTakeTheirHeldForm) {
  // 400 zeros make digit strings far longer than a double holds. "0."+zeros+"1" is 10^-401, so
  // with "e400" it is 0.1 and with "e10" it underflows to 0. "1"+zeros+"e-50" is 10^350, which
  // overflows; the error is at column 405 = 1 + 400 + 4.
  const std::string zeros(400, '0');
  const struct {
    std::string text;
    std::string held;  // held_number of the value read, or the error's display text
  } cases[] = {
      {"0", "u64 0"},
      {"18446744073709551615", "u64 18446744073709551615"},
      {"18446744073709551616", held_double(18446744073709551616.0)},
      {"99999999999999999999", held_double(1e20)},
      {"-9223372036854775808", "i64 -9223372036854775808"},
      {"-9223372036854775809", held_double(-9223372036854775808.0)},
      {"-18446744073709551616", held_double(-18446744073709551616.0)},
      {"123456789012345678901234567890", held_double(1.2345678901234568e29)},
      {"-0", held_double(-0.0)},
      {"-0.0", held_double(-0.0)},
      {"0.0", held_double(0.0)},
      {"0e999999", held_double(0.0)},
      {"1.5", held_double(1.5)},
      {"1E2", held_double(100.0)},
      {"1e+2", held_double(100.0)},
      // Underflow reads as zero or the nearest subnormal, never as an error.
      {"1e-400", held_double(0.0)},
      {"-1e-400", held_double(-0.0)},
      {"1e-99999999999999999999", held_double(0.0)},
      {"5e-324", held_double(std::numeric_limits<double>::denorm_min())},
      {"2.4703282292062328e-324", held_double(std::numeric_limits<double>::denorm_min())},
      {"2.4703282292062327e-324", held_double(0.0)},
      {"4e-320", held_double(4e-320)},
      {"2.2250738585072011e-308", held_double(2.2250738585072009e-308)},
      {"2.2250738585072014e-308", held_double(std::numeric_limits<double>::min())},
      {"0." + zeros + "1e10", held_double(0.0)},
      // Digits far beyond a double's still round once, to the nearest.
      {"0." + zeros + "1e400", held_double(0.1)},
      {"1" + zeros + "e-400", held_double(1.0)},
      {"1.7976931348623157e308", held_double(std::numeric_limits<double>::max())},
      // Only overflow is out of range.
      {"1.7976931348623159e308", "number out of range at line 1 column 22"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"1e99999999999999999999", "number out of range at line 1 column 22"},
      {"1" + zeros + "e-50", "number out of range at line 1 column 405"},
      {"[1e400]", "number out of range at line 1 column 6"},
  };
  for (const auto& c : cases) {
    // Truncated so that traces of the 400-zero texts stay readable.
    SCOPED_TRACE(c.text.substr(0, 40));
    auto value = jsonrec::read_json<jsonrec::Value>(c.text);
    // On failure the error's display text is compared instead, so a single expected column holds
    // either form.
    EXPECT_EQ(value ? held_number(*value) : value.error().display(), c.held);
  }
}

// The C library's strtod rounds correctly: random decimals of up to 25 digits, with exponents
// near zero (where a few digits are read by arithmetic) and across the whole range of doubles,
// must read to the same bits.
TEST(FreeValueReading, DecimalsReadToTheNearestDouble) {
  // A fixed seed gives the same 20000 texts on every run.
  std::mt19937_64 rng(20240614);
  for (int i = 0; i < 20000; ++i) {
    // The first digit is 1 to 9 because JSON forbids a leading zero before further digits.
    std::string text = std::to_string(rng() % 9 + 1);
    const std::size_t digits = rng() % 25;
    // The point is added only when digits follow, since "1." is refused.
    if (digits > 0) text += '.';
    for (std::size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
    // Odd iterations take exponents in [-30, 29] and even ones in [-340, 319]. The wider range
    // reaches past both overflow and the subnormals.
    const int exponent =
        i % 2 ? static_cast<int>(rng() % 60) - 30 : static_cast<int>(rng() % 660) - 340;
    text += 'e' + std::to_string(exponent);
    if (rng() % 2) text.insert(0, "-");
    SCOPED_TRACE(text);
    const double expected = std::strtod(text.c_str(), nullptr);
    auto value = jsonrec::read_json<jsonrec::Value>(text);
    // On overflow strtod returns an infinite value here, and the reader must refuse that same text
    // as out of range. Underflow yields zero or a subnormal, which must match bit for bit.
    if (std::abs(expected) == std::numeric_limits<double>::infinity()) {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error().message, "number out of range");
    } else {
      ASSERT_TRUE(value) << value.error().display();
      ASSERT_EQ(held_number(*value), held_double(expected));
    }
  }
}

// For example, depth 3 gives "[[[]]]".
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// `prefix` is 21 characters long. With 126 arrays in the payload the read succeeds. With 127 it
// fails at column 148, right after the 127th '['.
TEST(RecordReading, NestingBudgetCountsDeclaredValuesOnly) {
  const std::string prefix = R"({"to":null,"payload":)";
  EXPECT_EQ(error_of<Signal>(prefix + nested_arrays(126) + "}"), "accepted");
  EXPECT_EQ(error_of<Signal>(prefix + nested_arrays(127) + "}"),
            "recursion limit exceeded at line 1 column " + std::to_string(prefix.size() + 127));
  // A skipped unknown field nested 1000 deep is accepted, so the depth limit counts only values
  // read into declared fields.
  EXPECT_EQ(error_of<Join>(R"({"skipped":)" + nested_arrays(1000) +
                           R"(,"participant_id":"p","role":"r","token":"t"})"),
            "accepted");
  // 100000 unclosed brackets in a skipped value end in an EOF error, not a depth error. The column
  // is 100011, which is the 11 characters of `{"skipped":` plus 100000.
  EXPECT_EQ(error_of<Join>(R"({"skipped":)" + std::string(100000, '[')),
            "EOF while parsing a list at line 1 column 100011");
}

// In a skipped value, string contents such as lone surrogate escapes or a raw 0xFF byte are not
// checked. Structure, escape letters, number syntax and number overflow still are.
TEST(RecordReading, SkippedValuesAreCheckedForSyntaxOnly) {
  const std::string tail = R"("participant_id":"p","role":"r","token":"t"})";
  run_cases(
      {
          {R"({"x":"\uDC00\uD800",)" + tail, "accepted"},
          {"{\"x\":\"\xFF\"," + tail, "accepted"},
          {R"({"x":{"a":[1,{"b":null}],"c":"d"},)" + tail, "accepted"},
          {R"({"x":[1,],)" + tail, "trailing comma at line 1 column 9"},
          {R"({"x":{"a":1,},)" + tail, "trailing comma at line 1 column 13"},
          {R"({"x":{"a" 1},)" + tail, "expected `:` at line 1 column 11"},
          {R"({"x":{1:1},)" + tail, "key must be a string at line 1 column 7"},
          {R"({"x":[1 2],)" + tail, "expected `,` or `]` at line 1 column 9"},
          {R"({"x":{"a":1 "b":2},)" + tail, "expected `,` or `}` at line 1 column 13"},
          {R"({"x":01,)" + tail, "invalid number at line 1 column 7"},
          {R"({"x":1e999,)" + tail, "number out of range at line 1 column 10"},
          {R"({"x":"\x",)" + tail, "invalid escape at line 1 column 8"},
          {R"({"x":+1,)" + tail, "expected value at line 1 column 6"},
          {R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
          {R"({"x":{"a":1)", "EOF while parsing an object at line 1 column 11"},
      },
      &error_of<Join>);
}

}  // namespace
