// Writing: layouts, string escapes, numbers and records.
#include "json_records/writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "json_records/record.hpp"
#include "test_records.hpp"

namespace {

// Shortest digits that read back to the same double. Decimal exponents -5 to 15 are written
// plainly, with ".0" added to whole numbers; others take exponent form with a '+' on positive
// exponents. The literal 9007199254740993.0 already rounds to 2^53 in the source, hence
// "9007199254740992.0".
TEST(FloatingPointForm, ShortestDigitsInPlainOrExponentNotation) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {1000.0, "1000.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {123456.789, "123456.789"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {0.000001, "1e-6"},
      {1e15, "1000000000000000.0"},
      {1.5e15, "1500000000000000.0"},
      {1e16, "1e+16"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {-1.25e-7, "-1.25e-7"},
      // The edges of plain notation: exponents -5 and 15 are plain, -6 and 16 are not.
      {0.000099999, "0.000099999"},
      {0.0000099999, "9.9999e-6"},
      {-0.00001, "-0.00001"},
      {9999999999999998.0, "9999999999999998.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {123456789012345.67, "123456789012345.67"},
      {1.2345678901234567e16, "1.2345678901234568e+16"},
      {-1e16, "-1e+16"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {4e-320, "4e-320"},
      {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(jsonrec::format_double(c.value), c.text);
  }
}

// Every finite double, written and read again, is the same double: random bit patterns cover
// subnormals, both zeros and every exponent.
TEST(FloatingPointForm, ReadsBackToTheSameDouble) {
  // A fixed seed gives the same 20000 random bit patterns on every run.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const double d = std::bit_cast<double>(rng());
    // NaN and infinity are skipped because they have no JSON number form.
    if (!std::isfinite(d)) continue;
    const std::string text = jsonrec::format_double(d);
    SCOPED_TRACE(text);
    auto value = jsonrec::read_json<jsonrec::Value>(text);
    ASSERT_TRUE(value) << value.error().display();
    // The text always carries a '.' or an 'e', for example "1.0" rather than "1", so it is read
    // back as a double and never as an integer.
    const double* read = std::get_if<double>(&value->data);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(d));
  }
}

// The plain notation of `d` built from its shortest digits in exponent notation, as a reference
// for numbers in plain notation's range.
std::string plain_from_shortest_digits(double d) {
  // to_chars in scientific form without a precision gives the shortest round-trip digits. 1234.5
  // becomes "1.2345e+03": the digits are "12345", the exponent 3 and `whole` 4, giving "1234.5".
  // 0.015 becomes "1.5e-02" and then "0.015", with one zero after the point.
  char buffer[64];
  const char* end =
      std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific).ptr;
  const std::string scientific(static_cast<const char*>(buffer), end);
  const std::size_t e_at = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e_at)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  // stoi accepts the explicit sign and leading zeros of "+03" and "-02".
  const int exponent = std::stoi(scientific.substr(e_at + 1));
  std::string text = std::signbit(d) ? "-" : "";
  if (exponent < 0)
    return text + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole) return text + digits + std::string(whole - digits.size(), '0') + ".0";
  return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

// Whole numbers and fractions over small powers of two take a short path of their own; it must
// give the shortest digits as the general path does.
TEST(FloatingPointForm, WholeNumbersAndShortBinaryFractionsAreWrittenInTheirShortestDigits) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200000; ++i) {
    const int halvings = static_cast<int>(rng() % 12);
    // The shift of 11 to 60 bits leaves at most 53 significant bits, so the integer is exact as a
    // double. Scaling by 2^-0 to 2^-11 keeps it exact.
    const auto numerator =
        static_cast<std::int64_t>(rng() >> (11 + rng() % 50)) * (rng() % 2 == 0 ? 1 : -1);
    const double d = std::ldexp(static_cast<double>(numerator), -halvings);
    // Values outside plain notation's range are skipped because the reference builds plain text
    // only. Zero is kept.
    if (d != 0 && (std::fabs(d) < 1e-5 || std::fabs(d) >= 1e16)) continue;
    SCOPED_TRACE(d);
    EXPECT_EQ(jsonrec::format_double(d), plain_from_shortest_digits(d));
  }
}

TEST(Writer, EscapesOnlyQuoteBackslashAndControlBytes) {
  std::string out;
  jsonrec::append_quoted(out, std::string("\"\\\b\t\n\f\r\x01\x1f/\x7f\xC3\xA9 ok", 16));
  EXPECT_EQ(out, "\"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f/\x7f\xC3\xA9 ok\"");
  out.clear();
  // The explicit length 3 is needed because the literal holds a NUL, where the const char*
  // constructor would stop.
  jsonrec::append_quoted(out, std::string("a\0b", 3));
  EXPECT_EQ(out, "\"a\\u0000b\"");
}

// Pretty layout indents two spaces per depth, puts ": " after each key and writes empty containers
// as {} and []. Keys come out sorted, and 2.50 is written as 2.5.
TEST(Writer, PrettyLayoutIndentsByTwoAndWritesEmptyContainersShort) {
  auto value = jsonrec::read_json<jsonrec::Value>(
      R"({"b":[1,{"x":null},[]],"a":{},"c":"s","d":-5,"e":true,"f":2.50})");
  ASSERT_TRUE(value);
  EXPECT_EQ(jsonrec::to_json(*value, jsonrec::Layout::pretty),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {\n"
            "      \"x\": null\n"
            "    },\n"
            "    []\n"
            "  ],\n"
            "  \"c\": \"s\",\n"
            "  \"d\": -5,\n"
            "  \"e\": true,\n"
            "  \"f\": 2.5\n"
            "}");
  EXPECT_EQ(jsonrec::to_json(*value, jsonrec::Layout::compact),
            R"({"a":{},"b":[1,{"x":null},[]],"c":"s","d":-5,"e":true,"f":2.5})");
}

// laid_out_value writes the separator and indentation itself, then passes the output string and
// the current depth to the callback, which appends the text. The member of the top object is at
// depth 1 and the element of the nested array at depth 2 in both layouts.
TEST(Writer, LaidOutValueGetsItsSeparatorAndItsDepth) {
  const struct {
    jsonrec::Layout layout;
    const char* text;
  } cases[] = {
      {jsonrec::Layout::pretty, "{\n  \"a\": 1,\n  \"b\": [\n    null,\n    2\n  ]\n}"},
      {jsonrec::Layout::compact, R"({"a":1,"b":[null,2]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    std::vector<std::size_t> depths;
    jsonrec::Writer writer(out, c.layout);
    const auto append = [&](const char* text) {
      return [&depths, text](std::string& to, std::size_t depth) {
        depths.push_back(depth);
        to += text;
      };
    };
    writer.begin_object();
    writer.key("a");
    writer.laid_out_value(append("1"));
    writer.key("b");
    writer.begin_array();
    writer.null();
    writer.laid_out_value(append("2"));
    writer.end_array();
    writer.end_object();
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(depths, (std::vector<std::size_t>{1, 2}));
  }
}

// Keys sort by byte, so "E" (0x45) comes before "e" (0x65), which comes before "é" (0xC3 0xA9).
// Escapes are decoded. Numbers are written from their held form: 10000000000000000 is a u64 and
// stays an integer, while 1e16 is a double and becomes "1e+16".
TEST(Writer, FreeValuesAreRewrittenInTheirHeldForm) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"b":1,"a":1.50})", R"({"a":1.5,"b":1})"},
      {R"({"b":1,"a":2,"a":3})", R"({"a":3,"b":1})"},
      {R"("\u00e9\/")", "\"\xC3\xA9/\""},
      {"1e3", "1000.0"},
      {"-0", "-0.0"},
      {"-0.0", "-0.0"},
      {"10000000000000000", "10000000000000000"},
      {"1e16", "1e+16"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {" [ 1 , \"x\" ] ", R"([1,"x"])"},
      {R"({"k":{"z":1,"y":{"b":2,"a":1}}})", R"({"k":{"y":{"a":1,"b":2},"z":1}})"},
      {R"({"\u00e9":1,"e":2,"E":3})", "{\"E\":3,\"e\":2,\"\xC3\xA9\":1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto value = jsonrec::read_json<jsonrec::Value>(c.in);
    ASSERT_TRUE(value) << value.error().display();
    EXPECT_EQ(jsonrec::to_json(*value, jsonrec::Layout::compact), c.out);
  }
}

// Long arrays and objects, nested in each other, in and out of order, with repeated keys: the
// same held form as short ones.
TEST(Writer, LongArraysAndObjectsAreRewrittenLikeShortOnes) {
  // For example, ones(3) is "1,1,1".
  const auto ones = [](int count) {  // an array body of `count` elements
    std::string body;
    for (int i = 0; i < count; ++i) body += i > 0 ? ",1" : "1";
    return body;
  };
  std::string in = "{", out = "{";
  // "k00" appears twice, first with an array and then as [] at the end. The later value is kept,
  // which is why the expected k00 is [].
  for (int i = 99; i >= 0; --i) {
    // Keys k00..k99 come in descending order; k50 comes twice, the later value kept.
    const std::string key = (i < 10 ? "\"k0" : "\"k") + std::to_string(i) + "\"";
    in += key + ":[" + std::to_string(i) + ",{\"b\":1,\"a\":[" + ones(i) + "]}],";
    if (i == 50) in += key + ":\"again\",";
  }
  in += "\"k00\":[]}";
  for (int i = 0; i < 100; ++i) {
    const std::string key = (i < 10 ? "\"k0" : "\"k") + std::to_string(i) + "\"";
    if (i > 0) out += ",";
    if (i == 0) {
      out += key + ":[]";
    } else if (i == 50) {
      out += key + ":\"again\"";
    } else {
      out += key + ":[" + std::to_string(i) + ",{\"a\":[" + ones(i) + "],\"b\":1}]";
    }
  }
  out += "}";
  auto value = jsonrec::read_json<jsonrec::Value>(in);
  ASSERT_TRUE(value) << value.error().display();
  EXPECT_EQ(jsonrec::to_json(*value, jsonrec::Layout::compact), out);

  // Every third element is nested. Array order is kept, so the written text must equal the input
  // exactly.
  std::string list = "[";
  for (int i = 0; i < 200; ++i)
    list += (i > 0 ? "," : "") + std::string(i % 3 == 0 ? "[1,[2]]" : "3");
  list += "]";
  auto array = jsonrec::read_json<jsonrec::Value>(list);
  ASSERT_TRUE(array) << array.error().display();
  EXPECT_EQ(jsonrec::to_json(*array, jsonrec::Layout::compact), list);
}

// NaN and infinity have no JSON form and are written as null.
TEST(Writer, NonFiniteNumbersAreWrittenAsNull) {
  jsonrec::Value v(jsonrec::Array{jsonrec::Value(std::nan("")),
                                  jsonrec::Value(std::numeric_limits<double>::infinity())});
  EXPECT_EQ(jsonrec::to_json(v, jsonrec::Layout::compact), "[null,null]");
}

// Record keys follow declared order ("to" before "payload") rather than sorted order, while the
// payload's own keys are sorted. An absent optional is written as null, and an empty list in
// pretty layout as "[]" on one line.
TEST(Writer, RecordsWriteEveryDeclaredKeyInOrderAndAbsentAsNull) {
  jsonrec_test::Signal signal;
  signal.payload = jsonrec::Value(
      jsonrec::make_object({{"b", jsonrec::Value(std::uint64_t{1})}, {"a", jsonrec::Value("x")}}));
  EXPECT_EQ(jsonrec::to_json_text(signal, jsonrec::Layout::compact),
            R"({"to":null,"payload":{"a":"x","b":1}})");
  jsonrec_test::Single single{{{"p", "r", "t"}}};
  EXPECT_EQ(jsonrec::to_json_text(single, jsonrec::Layout::pretty),
            "{\n  \"joins\": [\n    {\n      \"participant_id\": \"p\",\n      \"role\": \"r\",\n"
            "      \"token\": \"t\"\n    }\n  ]\n}");
  jsonrec_test::Numbers numbers{18446744073709551615ULL, -7, true};
  EXPECT_EQ(jsonrec::to_json_text(numbers, jsonrec::Layout::compact),
            R"({"size":18446744073709551615,"amount":-7,"flag":true})");
  EXPECT_EQ(jsonrec::to_json_text(jsonrec_test::Single{}, jsonrec::Layout::pretty),
            "{\n  \"joins\": []\n}");
}

// find returns nullptr for a missing key or a value that is not an object. as_string returns
// nullptr for a member that is not a string, such as 7.
TEST(Value, FindLooksUpObjectMembersByKey) {
  auto value = jsonrec::read_json<jsonrec::Value>(R"({"dataBase64":"QQ==","fileName":7})");
  ASSERT_TRUE(value);
  ASSERT_NE(value->find("dataBase64"), nullptr);
  EXPECT_EQ(*value->find("dataBase64")->as_string(), "QQ==");
  EXPECT_EQ(value->find("fileName")->as_string(), nullptr);
  EXPECT_EQ(value->find("missing"), nullptr);
  EXPECT_EQ(jsonrec::Value("text").find("x"), nullptr);
}

}  // namespace
