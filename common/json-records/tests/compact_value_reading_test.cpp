// Reading a free value straight into compact text: the same text and the same errors as reading
// it into a tree and writing that compact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "json_records/compact_json.hpp"
#include "json_records/record.hpp"
#include "json_text_generator.hpp"
#include "test_records.hpp"

namespace {

using jsonrec_test::CompactSignal;
using jsonrec_test::Signal;

// "ok: <compact text>" or "error: <display text>": what a reading gave, in a comparable form.
std::string through_tree(const std::string& text) {
  // Both helpers reduce a reading to one string, which lets the direct and tree readings be
  // compared, errors included.
  const auto value = jsonrec::read_json<jsonrec::Value>(text);
  if (!value) return "error: " + value.error().display();
  return "ok: " + jsonrec::to_json(*value, jsonrec::Layout::compact);
}

std::string through_compact(const std::string& text) {
  const auto value = jsonrec::read_json<jsonrec::CompactJson>(text);
  if (!value) return "error: " + value.error().display();
  return "ok: " + value->text;
}

// The same, with the value as a record's payload field one nesting level down.
std::string record_through_tree(const std::string& text) {
  const auto record = jsonrec::read_json<Signal>(text);
  if (!record) return "error: " + record.error().display();
  return "ok: " + jsonrec::to_json(record->payload, jsonrec::Layout::compact);
}

std::string record_through_compact(const std::string& text) {
  const auto record = jsonrec::read_json<CompactSignal>(text);
  if (!record) return "error: " + record.error().display();
  return "ok: " + record->payload.text;
}

void expect_same_reading(const std::string& value_text) {
  SCOPED_TRACE(value_text);
  EXPECT_EQ(through_compact(value_text), through_tree(value_text));
  // The record puts the value after a newline and spaces as its payload field, so the field reader
  // must find where the value ends within a larger text.
  const std::string record = "{\"to\":null,\n \"payload\": " + value_text + "}";
  EXPECT_EQ(record_through_compact(record), record_through_tree(record));
}

TEST(CompactValueReading, WritesTheHeldForm) {
  const struct {
    const char* text;
    const char* compact;
  } cases[] = {
      {" null ", "null"},
      {"[ true ,false ]", "[true,false]"},
      {R"({"b": 1, "a": 2, "a": 3})", R"({"a":3,"b":1})"},
      {R"({"b":1,"\u0062":2})", R"({"b":2})"},
      {R"({" ":1,"\u0001":2})", R"({"\u0001":2," ":1})"},
      {R"({"z":{"y":[{"b":0,"a":0}],"x":null},"a":{}})",
       R"({"a":{},"z":{"x":null,"y":[{"a":0,"b":0}]}})"},
      {R"(["\u00e9\/\u0022\u005C\u001F\u0008\uD83D\uDE00"])",
       "[\"\xc3\xa9/\\\"\\\\\\u001f\\b\xf0\x9f\x98\x80\"]"},
      {"[1e3, -0, 1.50, 1E+2, 18446744073709551616, -9223372036854775808, 1e-400, 0.000001]",
       "[1000.0,-0.0,1.5,100.0,1.8446744073709552e+19,-9223372036854775808,0.0,1e-6]"},
      // Numbers already in their written form, and the ones just beyond it.
      {"[0.00001, 0.000001, 100.0, 100.00, 0.00, -0.0, 12345678901234.5, 123456789012345.6]",
       "[0.00001,1e-6,100.0,100.0,0.0,-0.0,12345678901234.5,123456789012345.6]"},
  };
  // Inputs are checked one by one, with the input text in the failure trace.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = jsonrec::read_json<jsonrec::CompactJson>(c.text);
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(read->text, c.compact);
  }
}

TEST(CompactValueReading, GeneratedDocumentsReadAsTheTreeWritesThem) {
  // A fixed seed makes any failing document repeat on every run.
  jsonrec_test::JsonTextGenerator generator(20261215);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = generator.document(6);
    // Each generated document must be valid for the tree reader, so this test compares successful
    // readings.
    ASSERT_EQ(through_tree(text).substr(0, 3), "ok:") << text;
    expect_same_reading(text);
  }
}

// Numbers at the edges of those kept as written: integers of 18 to 20 digits, -0, decimals of
// 15 and 16 significant digits, exponents, and numbers cut short or followed by more text.
TEST(CompactValueReading, NumbersAtTheEdgeOfTheirWrittenFormReadAsTheTreeWritesThem) {
  // Every number is tried alone, inside an array, and as both members of an out-of-order object.
  const std::vector<std::string> numbers = {"0",
                                            "-0",
                                            "7",
                                            "-7",
                                            "123456789012345678",
                                            "-123456789012345678",
                                            "1234567890123456789",
                                            "-1234567890123456789",
                                            "18446744073709551615",
                                            "18446744073709551616",
                                            "-9223372036854775808",
                                            "-9223372036854775809",
                                            "0.5",
                                            "-0.5",
                                            "0.0",
                                            "-0.0",
                                            "0.50",
                                            "123456789012345.6",
                                            "1234567890123456.7",
                                            "0.000012345678901234",
                                            "0.5e1",
                                            "1.0E2",
                                            "1e5",
                                            "01",
                                            "-01",
                                            "00.5",
                                            "1.",
                                            "-",
                                            "-.5",
                                            "1.5.5",
                                            "2x",
                                            "0.25]",
                                            "0x1"};
  for (const std::string& number : numbers) {
    expect_same_reading(number);
    expect_same_reading("[" + number + "]");
    // The keys b then a force the members to be reordered, so each number is moved as well as
    // copied.
    expect_same_reading("{\"b\":" + number + ",\"a\":" + number + "}");
  }
}

// Wide objects, whose members are put in order in bulk: keys that share a long beginning, that
// differ only once their escapes are read, that are empty or repeated first and last, members
// too long to keep their size, and out-of-order objects inside out-of-order objects.
class WideObjects : public ::testing::Test {
 protected:
  // A fixed seed keeps the shuffles and keys the same on every run.
  std::mt19937 random_{20261215};

  // A key of `letters` letters drawn from a few that sort apart once written (a control byte, a
  // quotation mark, a backslash, a byte above 0x7F), each written plain or as \u00XX at random.
  std::string key(const std::string& beginning, int letters) {
    static const std::string alphabet[] = {"a",   "b",    "~",    "\xc3\xa9",
                                           "\\n", "\\\"", "\\\\", "\\u0001"};
    std::string key = beginning;
    for (int i = 0; i < letters; ++i) {
      const std::string& letter = alphabet[random_() % std::size(alphabet)];
      if (letter.size() == 1 && random_() % 2 == 0) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(letter[0]));
        key += escaped;
      } else {
        key += letter;
      }
    }
    return key;
  }

  // An object of the members "key":value, shuffled.
  std::string object(std::vector<std::string> members) {
    std::shuffle(members.begin(), members.end(), random_);
    std::string text = "{";
    // The comma goes before every member after the first, because text is longer than "{" once a
    // member has been added.
    for (const std::string& member : members) text += (text.size() > 1 ? "," : "") + member;
    return text + "}";
  }

  std::string member(const std::string& key, const std::string& value) {
    return "\"" + key + "\":" + value;
  }

  std::string numbered(const std::string& beginning, int count, int letters) {
    std::vector<std::string> members;
    for (int i = 0; i < count; ++i) {
      members.push_back(member(key(beginning, letters), std::to_string(i)));
    }
    return object(std::move(members));
  }
};

TEST_F(WideObjects, KeysSharingLongBeginningsOrEscapesReadAsTheTreeWritesThem) {
  // Longer keys make repeats rarer and make keys agree over longer stretches before they differ.
  for (const int letters : {1, 2, 3, 9, 17}) {
    expect_same_reading(numbered("", 600, letters));
    expect_same_reading(numbered("a-long-beginning-that-all-keys-share/", 600, letters));
    expect_same_reading(numbered("\\u0061-long-beginning-half-escaped/", 600, letters));
  }
}

TEST_F(WideObjects, EmptyAndRepeatedKeysFirstAndLastKeepTheLastMember) {
  std::string members;
  // 400 members with random keys beginning with k and array values sit between the first and last
  // members added below.
  for (int i = 0; i < 400; ++i) members += "," + member(key("k", 3), "[" + std::to_string(i) + "]");
  for (const std::string& repeated : {std::string(), std::string("k\\u0061"), key("z", 4)}) {
    // The same key appears first with 1 and last with 2, so the reading must keep 2.
    expect_same_reading("{" + member(repeated, "1") + members + "," + member(repeated, "2") + "}");
    expect_same_reading("{" + member("", "1") + members + "," + member("", "{}") + "}");
  }
  // Members so small that the ordering room cannot take a second copy of them.
  expect_same_reading(numbered("", 500, 1));
  const std::string text = "{\"\":1" + members + ",\"\\u0000\":3,\"k\\u0061\":0,\"\":4,\"ka\":5}";
  expect_same_reading(text);
  const auto read = jsonrec::read_json<jsonrec::CompactJson>(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text.substr(0, 17), "{\"\":4,\"\\u0000\":3,");
  EXPECT_NE(read->text.find("\"ka\":5"), std::string::npos);
  EXPECT_EQ(read->text.find("\"ka\":0"), std::string::npos);
}

TEST_F(WideObjects, LongAndNestedMembersReadAsTheTreeWritesThem) {
  std::vector<std::string> members;
  for (int i = 0; i < 300; ++i) {
    // Every 50th member holds an object of 300 members, so out-of-order objects sit inside another
    // out-of-order object.
    members.push_back(member(key("m", 3), i % 50 == 0 ? numbered("n", 300, 2) : "null"));
  }
  // The member's string value is 70000 bytes long, far longer than any other member.
  members.push_back(member("long", "\"" + std::string(70000, 'x') + "\""));
  // Digit runs of 40000 characters stand on both sides of a nested object, inside one array.
  members.push_back(member("longer", "[" + std::string(40000, '1') + "," + numbered("", 400, 2) +
                                         "," + std::string(40000, '2') + "]"));
  expect_same_reading(object(members));
}

TEST(CompactValueReading, MutatedDocumentsFailAsTheTreeReaderFails) {
  jsonrec_test::JsonTextGenerator generator(7);
  int failures = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string text = generator.document(4);
    for (int m = 0; m < 4; ++m) {
      // Each document gets four separate single mutations.
      const std::string broken = generator.mutated(text);
      // Only texts the tree reader refuses are counted, to show that errors are actually being
      // compared.
      if (through_tree(broken).substr(0, 6) == "error:") ++failures;
      expect_same_reading(broken);
    }
  }
  // Most mutations must break the text, or the test would compare successes only.
  EXPECT_GT(failures, 6000);
}

TEST(CompactValueReading, HandPickedMalformedTextsFailAsTheTreeReaderFails) {
  // Empty and blank texts, partial literals, leading zeros, trailing commas, missing colons, a
  // byte order mark, trailing text, bad escapes, lone or mismatched surrogates, malformed UTF-8 in
  // strings and keys, and deep bracket runs.
  const std::vector<std::string> texts = {
      "",
      " ",
      "\n\n  ",
      "nul",
      "tru",
      "fals",
      "nulx",
      "+1",
      ".5",
      "-",
      "01",
      "1.",
      "1e",
      "1e+",
      "-x",
      "1e400",
      "-1e400",
      "[1,]",
      "[1 2]",
      "[",
      "[1",
      "[1,",
      "{",
      "{\"a\"",
      "{\"a\":",
      "{\"a\":1",
      "{\"a\":1,",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{1:2}",
      "{\"a\":1 \"b\":2}",
      "{,}",
      "\xef\xbb\xbf{}",
      "{}x",
      "[] []",
      "\"abc",
      "\"a\x01\"",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\u12g4\"",
      "\"\\udc00\"",
      "\"\\ud800\"",
      "\"\\ud800\\u0041\"",
      "\"\\ud800x\"",
      "\"\\ud800\\",
      "\"\\ud800\\u",
      "\"\\ud800\\ud800\"",
      "\"\xff\"",
      "\"\xc3\"",
      "\"\xc3\\n\xa9\"",
      "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"",
      "\"\xc0\xaf\"",
      "{\"\xff\":1}",
      "{\"k\":\"\xff\",\"k\":1}",
      "[\"\xff\", 1x]",
      "{\"b\":1,\"a\":[1,}",
      "\n  {\"a\":\n tru}",
      std::string(126, '[') + std::string(126, ']'),
      std::string(127, '[') + std::string(127, ']'),
      std::string(128, '[') + std::string(128, ']'),
      std::string(200, '['),
  };
  for (const std::string& text : texts) expect_same_reading(text);
  std::string objects;
  for (int depth = 1; depth <= 129; ++depth) {
    // Round 1 gives {"b":0,"a":1}. Round 2 gives {"b":0,"a":{"b":0,"a":1}1}, so after the first
    // round a stray 1 follows the inner object at ever greater depth.
    objects = "{\"b\":0,\"a\":" + objects + "1}";
    expect_same_reading(objects);
  }
}

TEST(CompactValueReading, DeepGeneratedValuesMeetTheNestingBudgetAsTheTreeReaderDoes) {
  jsonrec_test::JsonTextGenerator generator(99);
  // Generated values of up to three more levels sit under 118 to 130 wrappers, so some readings
  // stay within the nesting budget and some go past it.
  for (int depth = 118; depth <= 130; ++depth) {
    for (int i = 0; i < 20; ++i) {
      const std::string inner = generator.document(3);
      expect_same_reading(std::string(static_cast<std::size_t>(depth), '[') + inner +
                          std::string(static_cast<std::size_t>(depth), ']'));
      std::string objects = inner;
      // Each wrap adds an object level whose members "k" and "a" are out of order, so ordering
      // happens at every depth.
      for (int d = 0; d < depth; ++d) objects = "{\"k\":" + objects + ",\"a\":[]}";
      expect_same_reading(objects);
    }
  }
}

TEST(CompactValueReading, CompactTextIsWrittenInEitherLayout) {
  const jsonrec::CompactJson payload{R"({"a":[1,{"b":"x"}],"c":{}})"};
  const jsonrec::Value tree = *jsonrec::read_json<jsonrec::Value>(payload.text);
  // In both layouts, writing the compact text inside an array must match writing the parsed tree
  // there. The pretty path re-reads the text.
  for (const jsonrec::Layout layout : {jsonrec::Layout::compact, jsonrec::Layout::pretty}) {
    std::string ours, expected;
    jsonrec::Writer ours_writer(ours, layout), expected_writer(expected, layout);
    ours_writer.begin_array();
    ours_writer.compact_value(payload.text);
    ours_writer.end_array();
    expected_writer.begin_array();
    expected_writer.value(tree);
    expected_writer.end_array();
    EXPECT_EQ(ours, expected);
  }
}

}  // namespace
