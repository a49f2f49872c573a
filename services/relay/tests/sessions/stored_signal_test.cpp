/*
 * Tests StoredSignal, which packs a signal's texts together with its sequence. The texts must read
 * back unchanged at lengths around the points where the packed length form changes size. Copies
 * and assignments must keep their own texts. Writing a stored signal must give the same bytes as
 * write_relay_signal gives for the RelaySignal it was packed from, in both layouts and at several
 * depths. pretty_size().at_depth must match the length of the written text.
 */
#include "sessions/stored_signal.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <json_records/record.hpp>
#include <json_records/value.hpp>
#include <json_records/writer.hpp>

#include "sessions/api_records.hpp"

namespace relay {
namespace {

TEST(StoredSignal, PackedTextsReadBackAsGiven) {
  // Lengths around the steps of the packed length form (127/128, 16383/16384).
  const std::string long_texts[] = {std::string(127, 'a'), std::string(128, '\x80'),
                                    std::string(16383, 'b'), std::string(16384, '\xff'),
                                    std::string(300000, 'c')};
  // to tells an absent recipient apart from the empty id. Some long texts consist of bytes 0x80 or
  // 0xff, which are not valid UTF-8 alone, so read-back must be exact for arbitrary bytes.
  const struct {
    const char* why;
    std::string from;
    std::optional<std::string> to;
    std::string kind;
    std::string payload_json;
    std::string created_at;
  } cases[] = {
      {"broadcast", "p1", std::nullopt, "capture.request", "null", "1700000000"},
      {"to the empty id", "p1", "", "k", "{}", "1"},
      {"every text empty", "", std::nullopt, "", "0", ""},
      {"long sender", long_texts[0], "p2", "k", "[]", "2"},
      {"long recipient", "p1", long_texts[1], long_texts[0], "true", "3"},
      {"long kind", "p1", "p2", long_texts[2], R"("x")", "4"},
      {"long payload", "p1", std::nullopt, "k", "\"" + long_texts[3] + "\"", long_texts[1]},
      {"very long payload", long_texts[3], long_texts[2], "k", "\"" + long_texts[4] + "\"", "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The recipient is passed as a view into the case's string, which lives through the loop body.
    std::optional<std::string_view> to;
    if (c.to) to = *c.to;
    // Sequence 42 must also determine the id signal-42.
    const StoredSignal signal(42, {c.from, to, c.kind, c.payload_json, c.created_at});
    const StoredSignal::Texts texts = signal.texts();
    EXPECT_EQ(signal.sequence(), 42u);
    EXPECT_EQ(signal.signal_id(), "signal-42");
    EXPECT_EQ(texts.from_participant_id, c.from);
    EXPECT_EQ(texts.to_participant_id, c.to);
    EXPECT_EQ(texts.kind, c.kind);
    EXPECT_EQ(texts.payload_json, c.payload_json);
    EXPECT_EQ(texts.created_at, c.created_at);
  }
}

TEST(StoredSignal, CopyKeepsItsOwnTexts) {
  StoredSignal original(1, {"p1", "p2", "k1", "[1]", "10"});
  const StoredSignal copy = original;
  StoredSignal assigned(9, {"x", std::nullopt, "y", "null", "z"});
  assigned = original;
  // original is replaced after copying and assigning, and both copies must still show sequence 1
  // and the p1 texts.
  original = StoredSignal(2, {"q1", std::nullopt, "k2", "{}", "20"});
  for (const StoredSignal* signal : {&copy, static_cast<const StoredSignal*>(&assigned)}) {
    EXPECT_EQ(signal->sequence(), 1u);
    EXPECT_EQ(signal->texts().from_participant_id, "p1");
    EXPECT_EQ(signal->texts().to_participant_id, "p2");
    EXPECT_EQ(signal->texts().payload_json, "[1]");
  }
  EXPECT_EQ(original.texts().from_participant_id, "q1");
}

RelaySignal wide_signal(std::string from, std::optional<std::string> to, std::string kind,
                        std::string_view payload_json) {
  // The payload starts null. An empty payload_json leaves it null, and text that does not parse
  // leaves it null too.
  RelaySignal signal{"signal-77",     77,      std::move(from), std::move(to),
                     std::move(kind), nullptr, "1700000000"};
  if (!payload_json.empty()) {
    auto payload = jsonrec::read_json<jsonrec::Value>(payload_json);
    if (payload) signal.payload = std::make_shared<const jsonrec::Value>(std::move(*payload));
  }
  return signal;
}

// The stored signal and the record it was packed from, each written as the only element of
// `depth` nested arrays.
std::string signal_in_arrays(std::size_t depth, jsonrec::Layout layout, const RelaySignal& wide,
                             bool stored) {
  std::string out;
  jsonrec::Writer writer(out, layout);
  for (std::size_t i = 0; i < depth; ++i) writer.begin_array();
  // The stored path packs with stored_signal_from before writing, and the other path writes the
  // record directly, so the two results can be compared.
  if (stored) {
    write_stored_signal(writer, stored_signal_from(wide));
  } else {
    write_relay_signal(writer, wide);
  }
  for (std::size_t i = 0; i < depth; ++i) writer.end_array();
  return out;
}

TEST(StoredSignal, WritesTheBytesOfTheRecordItWasPackedFrom) {
  const RelaySignal cases[] = {
      wide_signal("p1", std::nullopt, "capture.request", ""),  // no payload at all: null
      wide_signal("p1", "p2", "control.mouse_move", R"({"y":4,"x":-3.50})"),
      wide_signal("a\"b\\c", "\n\t\x01", " kind with blanks ", R"([{},[],{"k":[1,{"]":"["}]}])"),
      wide_signal("é", "😀", "k", R"({"dataBase64":"QUJD\"\\","fileName":"f.png","n":1e16})"),
  };
  for (const RelaySignal& wide : cases) {
    SCOPED_TRACE(wide.from_participant_id + " " + wide.kind);
    for (const jsonrec::Layout layout : {jsonrec::Layout::pretty, jsonrec::Layout::compact}) {
      for (std::size_t depth = 0; depth <= 4; ++depth) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        EXPECT_EQ(signal_in_arrays(depth, layout, wide, true),
                  signal_in_arrays(depth, layout, wide, false));
      }
    }
    // The size taken at packing: the pretty text at depth d is the text at depth 0 plus two
    // blanks per line break and level.
    const StoredSignal stored = stored_signal_from(wide);
    const std::string at_zero = signal_in_arrays(0, jsonrec::Layout::pretty, wide, true);
    // The depth-0 size must equal the length of the pretty text written at the top level.
    EXPECT_EQ(stored.pretty_size().at_depth(0), at_zero.size());
    const std::string at_three = signal_in_arrays(3, jsonrec::Layout::pretty, wide, true);
    // Three arrays around it: "[\n  " "[\n    " "[\n      " before, and a line break with the
    // indent of each array and its ']' after.
    const std::size_t frame = (2 + 2) + (2 + 4) + (2 + 6) + (1 + 4 + 1) + (1 + 2 + 1) + (1 + 1);
    EXPECT_EQ(stored.pretty_size().at_depth(3), at_three.size() - frame);
  }
}

}  // namespace
}  // namespace relay
