// Reading a free value straight into compact text: the same text and the same errors as reading
// it into a tree and writing that compact.
#include <gtest/gtest.h>

#include <cstddef>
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = jsonrec::read_json<jsonrec::CompactJson>(c.text);
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(read->text, c.compact);
  }
}

TEST(CompactValueReading, GeneratedDocumentsReadAsTheTreeWritesThem) {
  jsonrec_test::JsonTextGenerator generator(20261215);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = generator.document(6);
    ASSERT_EQ(through_tree(text).substr(0, 3), "ok:") << text;
    expect_same_reading(text);
  }
}

TEST(CompactValueReading, MutatedDocumentsFailAsTheTreeReaderFails) {
  jsonrec_test::JsonTextGenerator generator(7);
  int failures = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string text = generator.document(4);
    for (int m = 0; m < 4; ++m) {
      const std::string broken = generator.mutated(text);
      if (through_tree(broken).substr(0, 6) == "error:") ++failures;
      expect_same_reading(broken);
    }
  }
  // Most mutations must break the text, or the test would compare successes only.
  EXPECT_GT(failures, 6000);
}

TEST(CompactValueReading, HandPickedMalformedTextsFailAsTheTreeReaderFails) {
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
    objects = "{\"b\":0,\"a\":" + objects + "1}";
    expect_same_reading(objects);
  }
}

TEST(CompactValueReading, DeepGeneratedValuesMeetTheNestingBudgetAsTheTreeReaderDoes) {
  jsonrec_test::JsonTextGenerator generator(99);
  for (int depth = 118; depth <= 130; ++depth) {
    for (int i = 0; i < 20; ++i) {
      const std::string inner = generator.document(3);
      expect_same_reading(std::string(static_cast<std::size_t>(depth), '[') + inner +
                          std::string(static_cast<std::size_t>(depth), ']'));
      std::string objects = inner;
      for (int d = 0; d < depth; ++d) objects = "{\"k\":" + objects + ",\"a\":[]}";
      expect_same_reading(objects);
    }
  }
}

TEST(CompactValueReading, CompactTextIsWrittenInEitherLayout) {
  const jsonrec::CompactJson payload{R"({"a":[1,{"b":"x"}],"c":{}})"};
  const jsonrec::Value tree = *jsonrec::read_json<jsonrec::Value>(payload.text);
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
