// Reading the relay's replies into the console's records and writing its request bodies.
#include "records/relay_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/record.hpp>
#include <json_records/value.hpp>

#include "support/record_reading_cases.hpp"

namespace console {
namespace {

using console_test::expect_integer_cases;
using console_test::expect_read_errors;
using console_test::IntegerCase;
using console_test::IntegerSlot;
using console_test::outcome;
using console_test::ReadErrorCase;

// Builds an object Value from key/value pairs so a signal request's payload can be written inline
// in a case, as in the mouse-click body further down.
jsonrec::Value object_of(std::vector<std::pair<std::string, jsonrec::Value>> members) {
  return jsonrec::Value(jsonrec::make_object(std::move(members)));
}

// The record that every join reply form in the next two tests must read into. It holds the five
// declared session fields: the session, technician and device ids, one participant as id, role and
// status, and one transfer as id, file name, direction, size 42 and status. It has no customer_id,
// no *_at times and no signals, so equality also shows those keys were skipped.
const RelaySession kExpectedSession{"s1",
                                    "tech-1",
                                    "dev-1",
                                    {{"p1", "technician", "connected"}},
                                    {{"transfer-1", "a.txt", "upload", 42, "requested"}}};

// A join reply as the relay writes it: pretty, with the keys the console does not declare.
constexpr std::string_view kPrettySession = R"({
  "session_id": "s1",
  "technician_id": "tech-1",
  "device_id": "dev-1",
  "customer_id": null,
  "created_at": "1700000000",
  "participants": [
    {
      "participant_id": "p1",
      "role": "technician",
      "joined_at": "1700000001",
      "status": "connected"
    }
  ],
  "transfers": [
    {
      "transfer_id": "transfer-1",
      "file_name": "a.txt",
      "direction": "upload",
      "size_bytes": 42,
      "requested_at": "1700000002",
      "status": "requested"
    }
  ],
  "signals": [
    {
      "signal_id": "signal-1",
      "sequence": 1,
      "from_participant_id": "p1",
      "to_participant_id": null,
      "kind": "control.key_text",
      "payload": {
        "text": "hi",
        "nested": [[{"a": [1, 2.5, -3, true, null]}]]
      },
      "created_at": "1700000003"
    }
  ]
})";

// display() turns a failure into its message so the assertion shows why reading stopped. Equality
// with kExpectedSession shows that the null customer_id, the timestamps and the whole signals
// array, nested payload included, were read past and dropped.
TEST(RelaySessionReading, ReadsDeclaredFieldsOfAPrettyReplyAndSkipsTheRest) {
  const auto session = read_relay_session(kPrettySession);
  ASSERT_TRUE(session) << session.error().display();
  EXPECT_EQ(*session, kExpectedSession);
}

TEST(RelaySessionReading, UndeclaredKeysAtEveryLevelInAnyOrderGiveTheSameRecord) {
  // deep is 1000 '[' followed by 1000 ']', far deeper than a signal payload may be further down.
  // It sits under signals, which a session does not declare, and the test expects the reply to
  // read without a depth error.
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  // Three spellings of one session. The first is compact, with only the declared keys. The second
  // shuffles keys at every level and mixes in undeclared ones, including a repeated top-level x,
  // which is accepted although a repeated declared key is refused further down. The third is the
  // array form: values in declaration order (session, technician, device, participants,
  // transfers), with each participant and transfer also given as an array.
  const std::string texts[] = {
      R"({"session_id":"s1","technician_id":"tech-1","device_id":"dev-1","participants":)"
      R"([{"participant_id":"p1","role":"technician","status":"connected"}],"transfers":)"
      R"([{"transfer_id":"transfer-1","file_name":"a.txt","direction":"upload",)"
      R"("size_bytes":42,"status":"requested"}]})",
      R"({"signals":[{"payload":)" + deep +
          R"(}],"transfers":[{"status":"requested",)"
          R"("x":{"y":[1,{"z":null}]},"size_bytes":42,"direction":"upload","requested_at":"1",)"
          R"("file_name":"a.txt","transfer_id":"transfer-1"}],"x":1,"x":2,"participants":)"
          R"([{"status":"connected","joined_at":"1","role":"technician","participant_id":"p1"}],)"
          R"("device_id":"dev-1","technician_id":"tech-1","customer_id":"c","session_id":"s1"})",
      R"(["s1","tech-1","dev-1",[["p1","technician","connected"]],)"
      R"([["transfer-1","a.txt","upload",42,"requested"]]])",
  };
  for (const std::string& text : texts) {
    // Only the first 80 characters go into the trace: enough to tell the three texts apart without
    // printing the 2000 brackets of the second.
    SCOPED_TRACE(text.substr(0, 80));
    const auto session = read_relay_session(text);
    ASSERT_TRUE(session) << session.error().display();
    EXPECT_EQ(*session, kExpectedSession);
  }
}

// The sessions array may mix array-form and keyed sessions, and the list keeps them in reply
// order.
TEST(RelaySessionListReading, ReadsSessionsInReplyOrder) {
  const auto list = read_relay_session_list(
      R"({"sessions":[["a","t","d",[],[]],{"session_id":"b","technician_id":"t","device_id":"d",)"
      R"("participants":[],"transfers":[],"signals":[]}]})");
  ASSERT_TRUE(list) << list.error().display();
  ASSERT_EQ(list->sessions.size(), 2u);
  EXPECT_EQ(list->sessions[0].session_id, "a");
  EXPECT_EQ(list->sessions[1].session_id, "b");

  // "[[]]" is the array form of the list itself: its single value is an empty sessions array.
  const auto empty = read_relay_session_list("[[]]");
  ASSERT_TRUE(empty) << empty.error().display();
  EXPECT_TRUE(empty->sessions.empty());
}

// Each array reader accepts an empty array, with whitespace around and inside the brackets. The
// participant array reader takes array-form participants of three strings in the order id, role,
// status.
TEST(RelayListReplies, EmptyArraysAreEmptyLists) {
  const auto transfers = read_relay_transfer_array("[]");
  ASSERT_TRUE(transfers) << transfers.error().display();
  EXPECT_TRUE(transfers->empty());
  const auto signals = read_relay_signal_array(" [ ] \n");
  ASSERT_TRUE(signals) << signals.error().display();
  EXPECT_TRUE(signals->empty());
  const auto sessions = read_relay_session_array("[]");
  ASSERT_TRUE(sessions) << sessions.error().display();
  EXPECT_TRUE(sessions->empty());
  const auto participants = read_relay_participant_array(R"([["p","r","s"]])");
  ASSERT_TRUE(participants) << participants.error().display();
  EXPECT_EQ(*participants, (std::vector<RelayParticipant>{{"p", "r", "s"}}));
}

// The recipient is optional. A missing key, an explicit null and null in the fourth slot of the
// seven-value array form all give std::nullopt. A null payload is kept as the compact text null,
// not treated as absent.
TEST(RelaySignalReading, RecipientIsNoneWhenMissingOrNull) {
  const std::string texts[] = {
      R"({"signal_id":"signal-1","sequence":1,"from_participant_id":"a","kind":"k",)"
      R"("payload":null,"created_at":"1"})",
      R"({"signal_id":"signal-1","sequence":1,"from_participant_id":"a","to_participant_id":null,)"
      R"("kind":"k","payload":null,"created_at":"1"})",
      R"(["signal-1",1,"a",null,"k",null,"1"])",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto signal = read_relay_signal(text);
    ASSERT_TRUE(signal) << signal.error().display();
    EXPECT_EQ(*signal, (RelaySignal{"signal-1", 1, "a", std::nullopt, "k",
                                    jsonrec::CompactJson{"null"}, "1"}));
  }
}

TEST(RelaySignalReading, PayloadHoldsAnyJsonValue) {
  struct Case {
    std::string payload_text;
    std::string expected;  // the compact written text
  };
  const Case cases[] = {
      {"null", "null"},
      {R"( "te\u0078t" )", R"("text")"},
      {"-7", "-7"},
      {"1e3", "1000.0"},
      {R"([1, [true,{ }]])", R"([1,[true,{}]])"},
      {R"({"b":1,"a":{"d":2,"c":3},"b":4})", R"({"a":{"c":3,"d":2},"b":4})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload_text);
    // The array form puts the recipient tech in the fourth slot and the payload under test in the
    // sixth.
    const auto signal = read_relay_signal(R"(["signal-2",2,"dev","tech","capture.frame",)" +
                                          c.payload_text + R"(,"9"])");
    ASSERT_TRUE(signal) << signal.error().display();
    EXPECT_EQ(signal->payload.text, c.expected);
    EXPECT_EQ(signal->to_participant_id, std::optional<std::string>("tech"));
  }
}

// The pretty reply lists the payload keys in a different order from the compact one, yet both read
// into equal records because the payload is stored with sorted keys. That is why the stored text
// puts dataBase64 before fileName.
TEST(SignalPollReading, PrettyReplyReadsLikeCompact) {
  constexpr std::string_view pretty = R"({
  "signals": [
    {
      "signal_id": "signal-3",
      "sequence": 3,
      "from_participant_id": "dev",
      "to_participant_id": "tech",
      "kind": "capture.frame",
      "payload": {
        "fileName": "f.png",
        "dataBase64": "AAEC"
      },
      "created_at": "1700000000"
    }
  ],
  "next_sequence": 4
}
)";
  constexpr std::string_view compact =
      R"({"signals":[{"signal_id":"signal-3","sequence":3,"from_participant_id":"dev",)"
      R"("to_participant_id":"tech","kind":"capture.frame","payload":{"dataBase64":"AAEC",)"
      R"("fileName":"f.png"},"created_at":"1700000000"}],"next_sequence":4})";
  const auto from_pretty = read_signal_poll_response(pretty);
  const auto from_compact = read_signal_poll_response(compact);
  ASSERT_TRUE(from_pretty) << from_pretty.error().display();
  ASSERT_TRUE(from_compact) << from_compact.error().display();
  EXPECT_EQ(*from_pretty, *from_compact);
  EXPECT_EQ(from_pretty->next_sequence, 4u);
  ASSERT_EQ(from_pretty->signals.size(), 1u);
  EXPECT_EQ(from_pretty->signals[0].payload.text, R"({"dataBase64":"AAEC","fileName":"f.png"})");
}

// Each case names the reader, wrapped by outcome so it yields its error text, plus the input and
// the exact message expected. Missing fields are reported in declaration order (session_id before
// transfers, kind before payload), at the column of the object's closing brace. A declared key
// given twice is refused even when both values are null. An array form one value too long is
// reported as trailing characters rather than as a wrong length.
TEST(RelayRecordReading, RefusesRepliesThatDoNotFitTheRecords) {
  const ReadErrorCase cases[] = {
      {"session without transfers", outcome<read_relay_session>,
       R"({"session_id":"s1","technician_id":"t1","device_id":"d1","participants":[]})",
       "missing field `transfers` at line 1 column 75"},
      {"first missing key in declaration order", outcome<read_relay_session>,
       R"({"technician_id":"t1","device_id":"d1","participants":[]})",
       "missing field `session_id` at line 1 column 57"},
      {"join reply as empty array", outcome<read_relay_session>, "[]",
       "invalid length 0, expected struct RelaySession with 5 elements at line 1 column 2"},
      {"session array form too short", outcome<read_relay_session>, R"(["s1","t1","d1",[]])",
       "invalid length 4, expected struct RelaySession with 5 elements at line 1 column 19"},
      {"session array form too long", outcome<read_relay_session>, R"(["s1","t1","d1",[],[],"x"])",
       "trailing characters at line 1 column 23"},
      {"session key repeated", outcome<read_relay_session>,
       R"({"session_id":"s1","session_id":"s2"})",
       "duplicate field `session_id` at line 1 column 31"},
      {"participants as object", outcome<read_relay_session>,
       R"({"session_id":"s1","technician_id":"t1","device_id":"d1","participants":{},)"
       R"("transfers":[]})",
       "invalid type: map, expected a sequence at line 1 column 72"},
      {"null participant", outcome<read_relay_session>, R"(["s1","t1","d1",[null],[]])",
       "invalid type: null, expected struct RelayParticipant at line 1 column 21"},
      {"participant status null", outcome<read_relay_participant>,
       R"({"participant_id":"p1","role":"technician","status":null})",
       "invalid type: null, expected a string at line 1 column 56"},
      {"sessions reply as empty array", outcome<read_relay_session_list>, "[]",
       "invalid length 0, expected struct RelaySessionList with 1 element at line 1 column 2"},
      {"sessions as object", outcome<read_relay_session_list>, R"({"sessions":{}})",
       "invalid type: map, expected a sequence at line 1 column 12"},
      {"session given as string", outcome<read_relay_session_list>, R"({"sessions":["s1"]})",
       "invalid type: string \"s1\", expected struct RelaySession at line 1 column 17"},
      {"sessions reply followed by more", outcome<read_relay_session_list>, R"({"sessions":[]} {})",
       "trailing characters at line 1 column 17"},
      {"pretty reply followed by more", outcome<read_relay_session_list>,
       "{\n  \"sessions\": []\n}\n  x", "trailing characters at line 4 column 3"},
      {"transfer reply as object", outcome<read_relay_transfer_array>, R"({"transfer_id":"x"})",
       "invalid type: map, expected a sequence at line 1 column 0"},
      {"transfer status null", outcome<read_relay_transfer>, R"(["x","a.txt","upload",1,null])",
       "invalid type: null, expected a string at line 1 column 28"},
      {"signal reply as object", outcome<read_relay_signal_array>, "{}",
       "invalid type: map, expected a sequence at line 1 column 0"},
      {"signal reply followed by more", outcome<read_relay_signal_array>, "[] x",
       "trailing characters at line 1 column 4"},
      {"signal created_at null", outcome<read_relay_signal>,
       R"(["signal-1",1,"a",null,"k",null,null])",
       "invalid type: null, expected a string at line 1 column 36"},
      {"signal array form of six values", outcome<read_relay_signal>,
       R"(["signal-1",1,"a",null,"k",null])",
       "invalid length 6, expected struct RelaySignal with 7 elements at line 1 column 32"},
      {"recipient as number", outcome<read_relay_signal>, R"(["signal-1",1,"a",7,"k",null,"1"])",
       "invalid type: integer `7`, expected a string at line 1 column 19"},
      {"signal without payload", outcome<read_relay_signal>,
       R"({"signal_id":"signal-1","sequence":1,"from_participant_id":"a","kind":"k",)"
       R"("created_at":"1"})",
       "missing field `payload` at line 1 column 91"},
      {"kind looked for before payload", outcome<read_relay_signal>,
       R"({"signal_id":"signal-1","sequence":1,"from_participant_id":"a","created_at":"1"})",
       "missing field `kind` at line 1 column 80"},
      {"recipient twice, both null", outcome<read_relay_signal>,
       R"({"to_participant_id":null,"to_participant_id":null})",
       "duplicate field `to_participant_id` at line 1 column 45"},
      {"payload twice, first null", outcome<read_relay_signal>, R"({"payload":null,"payload":{}})",
       "duplicate field `payload` at line 1 column 25"},
      {"poll signals null", outcome<read_signal_poll_response>,
       R"({"signals":null,"next_sequence":1})",
       "invalid type: null, expected a sequence at line 1 column 15"},
      {"poll array form too short", outcome<read_signal_poll_response>, "[[]]",
       "invalid length 1, expected struct SignalPollResponse with 2 elements at line 1 column 4"},
  };
  expect_read_errors(cases);
}

// Each unsigned 64-bit field of the replies, with the text around its value.
const IntegerSlot<std::uint64_t> kU64Slots[] = {
    {"next_sequence", R"({"signals":[],"next_sequence":)", "}",
     [](std::string_view text) {
       // map passes an error through unchanged and replaces a read record with just the field
       // under test, so every slot yields the same result type.
       return read_signal_poll_response(text).map([](const auto& r) { return r.next_sequence; });
     }},
    {"size_bytes", R"({"transfer_id":"x","file_name":"a","direction":"upload","size_bytes":)",
     R"(,"status":"requested"})",
     [](std::string_view text) {
       return read_relay_transfer(text).map([](const auto& r) { return r.size_bytes; });
     }},
    {"sequence", R"({"signal_id":"signal-1","sequence":)",
     R"(,"from_participant_id":"a","kind":"k","payload":null,"created_at":"1"})",
     [](std::string_view text) {
       // The remaining required keys follow the value so that only the value under test can make
       // the read fail.
       return read_relay_signal(text).map([](const auto& r) { return r.sequence; });
     }},
};

// Only plain unsigned decimal integers up to 18446744073709551615 are read. -9223372036854775808
// still fits a signed 64-bit integer, so it is refused as an integer. One past either end is read
// as a float and refused with its rounded value, e.g. 18446744073709551616 shows as
// 1.8446744073709552e+19. A decimal point, an exponent or -0 also make a float, a quoted number is
// a string, and +5 is not a JSON value at all.
TEST(RelayRecordReading, UnsignedFieldsTakeOnlyPlainIntegersInRange) {
  const IntegerCase<std::uint64_t> cases[] = {
      {"0", 0, "", 0},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max(), "", 0},
      {"-1", std::nullopt, "invalid value: integer `-1`, expected u64", 2},
      {"-9223372036854775808", std::nullopt,
       "invalid value: integer `-9223372036854775808`, expected u64", 20},
      {"18446744073709551616", std::nullopt,
       "invalid type: floating point `1.8446744073709552e+19`, expected u64", 20},
      {"-9223372036854775809", std::nullopt,
       "invalid type: floating point `-9.223372036854776e+18`, expected u64", 20},
      {"5.0", std::nullopt, "invalid type: floating point `5.0`, expected u64", 3},
      {"1e3", std::nullopt, "invalid type: floating point `1000.0`, expected u64", 3},
      {"-0", std::nullopt, "invalid type: floating point `-0.0`, expected u64", 2},
      {R"("5")", std::nullopt, "invalid type: string \"5\", expected u64", 3},
      {"null", std::nullopt, "invalid type: null, expected u64", 4},
      {"true", std::nullopt, "invalid type: boolean `true`, expected u64", 4},
      {"+5", std::nullopt, "expected value", 1},
  };
  expect_integer_cases(kU64Slots, cases);
}

TEST(RelayRecordReading, OneBadSignalAmongFiveHundredFailsTheWholeReply) {
  // Builds an array of 500 keyed signals with sequences 1 to 500, except the 250th, whose sequence
  // is -1. One refused element must fail the whole read, with no partial list returned.
  std::string text = "[";
  for (int i = 1; i <= 500; ++i) {
    if (i > 1) text += ',';
    const std::string sequence = i == 250 ? "-1" : std::to_string(i);
    text += R"({"signal_id":"signal-)" + std::to_string(i) + R"(","sequence":)" + sequence +
            R"(,"from_participant_id":"a","kind":"k","payload":{"n":[1]},"created_at":"1"})";
  }
  text += "]";
  const std::size_t bad = text.find(R"("sequence":-1)");
  ASSERT_NE(bad, std::string::npos);
  const auto signals = read_relay_signal_array(text);
  ASSERT_FALSE(signals);
  // bad is the 0-based offset of the quote that starts "sequence". Its 11 bytes put the minus at
  // 1-based column bad+12 and the 1 at bad+13, the last byte read when the value was refused.
  EXPECT_EQ(
      signals.error().display(),
      "invalid value: integer `-1`, expected u64 at line 1 column " + std::to_string(bad + 13));
}

// A reply of one signal split around its payload; the payload starts right after `prefix`.
struct NestingCase {
  const char* reply;
  // Everything up to the payload; its size locates the payload's first byte, which the expected
  // error columns are counted from.
  std::string prefix;
  std::string suffix;
  // Reads the whole reply and yields "ok" or the error text.
  std::string (*read)(std::string_view);
  std::size_t deepest_accepted;  // payload levels; one more is refused
};

// In the poll reply the payload sits inside the top object, the signals array and the signal
// object (three levels), and 124 payload levels are accepted. In the signal post reply it sits
// inside an array and an object (two levels), and 125 are accepted. Both add up to 127 levels for
// the whole reply, so the limit applies to the reply's depth, not to the payload alone.
TEST(RelayRecordReading, PayloadNestingIsLimitedByTheWholeReplysDepth) {
  const NestingCase cases[] = {
      {"poll",
       R"({"signals":[{"signal_id":"signal-1","sequence":1,"from_participant_id":"a",)"
       R"("to_participant_id":null,"kind":"k","payload":)",
       R"(,"created_at":"1"}],"next_sequence":2})", outcome<read_signal_poll_response>, 124},
      {"signal post",
       R"([{"signal_id":"signal-1","sequence":1,"from_participant_id":"a",)"
       R"("to_participant_id":null,"kind":"k","payload":)",
       R"(,"created_at":"1"}])", outcome<read_relay_signal_array>, 125},
  };
  for (const NestingCase& c : cases) {
    SCOPED_TRACE(c.reply);
    const std::size_t ok = c.deepest_accepted;
    const std::size_t refused = ok + 1;
    EXPECT_EQ(c.read(c.prefix + std::string(ok, '[') + std::string(ok, ']') + c.suffix), "ok");
    // The refused run's last '[' is the one that crosses the limit. At 0-based offset
    // prefix.size()+refused-1 it sits at 1-based column prefix.size()+refused, e.g. 125 past the
    // prefix for the poll reply.
    EXPECT_EQ(
        c.read(c.prefix + std::string(refused, '[') + std::string(refused, ']') + c.suffix),
        "recursion limit exceeded at line 1 column " + std::to_string(c.prefix.size() + refused));
    // Objects count like arrays: {"k":{"k":...null...}}, the innermost '{' 5 bytes apart.
    std::string objects;
    for (std::size_t i = 0; i < refused; ++i) objects += R"({"k":)";
    objects += "null" + std::string(refused, '}');
    // The refused-th '{' starts at 0-based offset prefix.size()+5*(refused-1), so the error falls
    // one column after that offset.
    EXPECT_EQ(c.read(c.prefix + objects + c.suffix),
              "recursion limit exceeded at line 1 column " +
                  std::to_string(c.prefix.size() + 5 * (refused - 1) + 1));
  }
}

// Uses the array form of a signal inside a poll reply. The payload at the deepest accepted 124
// levels must come back as all 248 brackets, not cut short.
TEST(RelayRecordReading, DeepestAcceptedPayloadIsKeptWhole) {
  const std::string text = R"({"signals":[["signal-1",1,"a",null,"k",)" + std::string(124, '[') +
                           std::string(124, ']') + R"(,"1"]],"next_sequence":2})";
  const auto poll = read_signal_poll_response(text);
  ASSERT_TRUE(poll) << poll.error().display();
  ASSERT_EQ(poll->signals.size(), 1u);
  EXPECT_EQ(poll->signals[0].payload.text, std::string(124, '[') + std::string(124, ']'));
}

// Bodies are compact, and their keys follow each request's declaration order rather than sorted
// order, e.g. participant_id, role, token.
TEST(RequestBodyWriting, WritesCompactBodiesWithKeysInDeclarationOrder) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* name;
    std::function<void(std::string&)> write;
    std::string expected;
  };
  const Case cases[] = {
      {"join",
       [](std::string& out) {
         write_join_session_request(out, {"p1", "technician", "tok"});
       },
       R"({"participant_id":"p1","role":"technician","token":"tok"})"},
      {"transfer of size 0",
       [](std::string& out) {
         // A size of 0 is written as the integer 0, not left out.
         write_create_transfer_request(
             out, {"transfer-1", "p1", "technician", "tok", "a.txt", "upload", 0});
       },
       R"({"transfer_id":"transfer-1","participant_id":"p1","role":"technician","token":"tok",)"
       R"("file_name":"a.txt","direction":"upload","size_bytes":0})"},
      {"transfer of the largest size",
       [kMax](std::string& out) {
         // The largest u64 is written in full as an integer, not as a rounded float.
         write_create_transfer_request(out, {"t", "p", "r", "k", "f", "down", kMax});
       },
       R"({"transfer_id":"t","participant_id":"p","role":"r","token":"k","file_name":"f",)"
       R"("direction":"down","size_bytes":18446744073709551615})"},
      {"signal without recipient",
       [](std::string& out) {
         // A missing recipient is written as an explicit null rather than left out of the body.
         write_create_signal_request(out, {"tech", std::nullopt, "control.mouse_click",
                                           object_of({{"button", "left"}}), "tok"});
       },
       R"({"from_participant_id":"tech","to_participant_id":null,"kind":"control.mouse_click",)"
       R"("payload":{"button":"left"},"token":"tok"})"},
      {"signal to a participant",
       [](std::string& out) {
         // nullptr builds a null payload value, written as null.
         write_create_signal_request(out, {"tech", "dev", "capture.request", nullptr, "tok"});
       },
       R"({"from_participant_id":"tech","to_participant_id":"dev","kind":"capture.request",)"
       R"("payload":null,"token":"tok"})"},
      {"escapes in strings",
       [](std::string& out) {
         write_join_session_request(out, {"a\"b\\c\td\x1f/\xc3\xa9\xe2\x82\xac", "r", "t"});
       },
       "{\"participant_id\":\"a\\\"b\\\\c\\td\\u001f/\xc3\xa9\xe2\x82\xac\",\"role\":\"r\","
       "\"token\":\"t\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The writers append to out rather than replace it, shown by the before: text that must stay
    // in front of every body.
    std::string out = "before:";
    c.write(out);
    EXPECT_EQ(out, "before:" + c.expected);
  }
}

TEST(RequestBodyWriting, PayloadIsWrittenAsHeldWithKeysSortedAtEveryLevel) {
  const auto payload = jsonrec::read_json<jsonrec::Value>(
      R"({"b":{"d":[{"f":1,"e":2},1e3,-0],"c":1.50},"a":[3],"b2":"\u00e9\/","a":[2,1]})");
  ASSERT_TRUE(payload) << payload.error().display();
  std::string out;
  write_create_signal_request(out, {"p", std::nullopt, "k", *payload, "t"});
  EXPECT_EQ(out, R"({"from_participant_id":"p","to_participant_id":null,"kind":"k",)"
                 R"("payload":{"a":[2,1],"b":{"c":1.5,"d":[{"e":2,"f":1},1000.0,-0.0]},"b2":")"
                 "\xc3\xa9"
                 R"(/"},)"
                 R"("token":"t"})");
}

}  // namespace
}  // namespace console
