/*
 * Tests the relay's JSON records. The four request readers accept or reject bodies, and a
 * rejection comes with an error text that names the line and column. Sessions, session lists and
 * poll responses are written with their keys in a fixed order. A session written in the compact
 * layout is read back to the same values.
 */
#include "sessions/api_records.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace relay {
namespace {

// The display text of the reading error, or "" when the body is accepted.
template <class T>
std::function<std::string(std::string_view)> error_of(
    jsonrec::ReadResult<T> (*reader)(std::string_view)) {
  // Turns a reader into a function of text alone, so readers of different record types share one
  // Case table.
  return [reader](std::string_view text) {
    const auto result = reader(text);
    return result ? std::string() : result.error().display();
  };
}

TEST(ApiRecords, RequestBodiesAreReadOrRejectedWithTheReadingMessage) {
  struct Case {
    const char* what;
    std::function<std::string(std::string_view)> read;
    std::string body;
    std::string error;  // "" when accepted
  };
  const auto join = error_of(read_join_session_request);
  const auto session = error_of(read_create_session_request);
  const auto transfer = error_of(read_create_transfer_request);
  const auto signal = error_of(read_create_signal_request);
  // These 83 characters are the fields before size_bytes, so a value after "size_bytes": starts at
  // column 97. Then "5" ends at 99, 10.0 at 100 and -1 at 98, the columns the errors report.
  const std::string transfer_head =
      R"({"transfer_id":"x","participant_id":"p","role":"r","file_name":"f","direction":"d",)";
  // Columns mark the last character read. A missing field is reported at the closing brace, column
  // 33 in the join body, and a duplicate is reported at the end of its repeated key, column 86.
  // Undeclared keys are skipped with their nested values even when repeated. Arrays are read by
  // position: a session array needs all four fields, with null allowed last. A transfer array
  // expects size_bytes sixth, so "d" there is refused at column 24.
  const Case cases[] = {
      {"join without token", join, R"({"participant_id":"p","role":"r"})",
       "missing field `token` at line 1 column 33"},
      {"join with null token", join, R"({"participant_id":"p","role":"r","token":null})",
       "invalid type: null, expected a string at line 1 column 45"},
      {"join array form", join, R"(["p","r","t"])", ""},
      {"join with an undeclared key", join,
       R"({"participant_id":"p","extra":[1,{"a":null}],"role":"r","token":"t","extra":0})", ""},
      {"join cut after a comma", join, R"({"participant_id":"p",)",
       "EOF while parsing a value at line 1 column 22"},
      {"join with a number id on line 2", join, "{\n\"participant_id\": 5}",
       "invalid type: integer `5`, expected a string at line 2 column 19"},
      {"session array of three", session, R"(["s","t","d"])",
       "invalid length 3, expected struct CreateSessionRequest with 4 elements at line 1 column "
       "13"},
      {"session array with null customer", session, R"(["s","t","d",null])", ""},
      {"session with customer twice", session,
       R"({"session_id":"s","technician_id":"t","device_id":"d","customer_id":null,"customer_id":"c"})",
       "duplicate field `customer_id` at line 1 column 86"},
      {"session without customer", session,
       R"({"device_id":"d","technician_id":"t","session_id":""})", ""},
      {"signal without recipient", signal,
       R"({"from_participant_id":"a","kind":"k","payload":{},"token":"t"})", ""},
      {"signal without payload", signal, R"({"from_participant_id":"a","kind":"k","token":"t"})",
       "missing field `payload` at line 1 column 50"},
      {"signal with null payload", signal,
       R"({"from_participant_id":"a","kind":"k","payload":null,"token":"t"})", ""},
      {"transfer with string size", transfer, transfer_head + R"("size_bytes":"5","token":"t"})",
       "invalid type: string \"5\", expected u64 at line 1 column 99"},
      {"transfer with 10.0 size", transfer, transfer_head + R"("size_bytes":10.0,"token":"t"})",
       "invalid type: floating point `10.0`, expected u64 at line 1 column 100"},
      {"transfer with negative size", transfer, transfer_head + R"("size_bytes":-1,"token":"t"})",
       "invalid value: integer `-1`, expected u64 at line 1 column 98"},
      {"transfer with largest size", transfer,
       transfer_head + R"("size_bytes":18446744073709551615,"token":"t"})", ""},
      {"transfer with token fourth", transfer,
       R"({"transfer_id":"x","participant_id":"p","role":"r","token":"t","file_name":"f","direction":"d","size_bytes":5})",
       ""},
      {"transfer array in the console's key order", transfer, R"(["x","p","r","t","f","d",5])",
       "invalid type: string \"d\", expected u64 at line 1 column 24"},
      {"transfer without size and token", transfer,
       R"({"transfer_id":"x","participant_id":"p","role":"r","file_name":"f","direction":"d"})",
       "missing field `size_bytes` at line 1 column 83"},
  };
  // Each case compares the whole display text, so a changed message or column fails it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.read(c.body), c.error);
  }
}

// The array form's null and the object form's absent key both read as nullopt.
TEST(ApiRecords, AbsentAndNullCustomerBothMeanNone) {
  const auto array = read_create_session_request(R"(["s","t","d",null])");
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->customer_id, std::nullopt);
  const auto object =
      read_create_session_request(R"({"session_id":"s","technician_id":"t","device_id":"d"})");
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->customer_id, std::nullopt);
}

TEST(ApiRecords, NullPayloadIsKeptAsNull) {
  const auto request = read_create_signal_request(
      R"({"from_participant_id":"a","kind":"k","payload":null,"token":"t"})");
  ASSERT_TRUE(request.has_value());
  // The payload is kept as raw JSON text, so a null payload is the four letters null rather than
  // an empty value.
  EXPECT_EQ(request->payload.text, "null");
}

// The payload goes through the signal reader, so it holds the text a real request would. Its keys
// b then a, and the number 1.50, come out below as a then b, and 1.5.
RelaySession sample_session() {
  const auto posted = read_create_signal_request(
      R"({"from_participant_id":"p1","kind":"control.mouse_move","payload":{"b":1,"a":1.50},"token":"t"})");
  RelaySession session;
  session.session_id = "s1";
  session.technician_id = "tech";
  session.device_id = "dev";
  session.created_at = "1700000000";
  session.participants.push_back({"p1", "technician", "1700000001", "connected"});
  session.transfers.push_back(
      {"t1", "log.txt", "upload", 18446744073709551615u, "1700000002", "requested"});
  // Sequence 7 is written both as sequence and as the signal_id signal-7, and the missing
  // recipient is written as null.
  session.signals.emplace_back(7, StoredSignal::Texts{"p1", std::nullopt, "control.mouse_move",
                                                      posted.value().payload.text, "1700000003"});
  session.next_sequence = 8;
  return session;
}

// Every key is written, the null ones included, in the order shown rather than alphabetically.
// Only the payload's own keys come out sorted.
TEST(ApiRecords, SessionIsWrittenWithEveryKeyInOrderAndWithoutNextSequence) {
  EXPECT_EQ(jsonrec::to_json_text(sample_session(), jsonrec::Layout::pretty),
            R"({
  "session_id": "s1",
  "technician_id": "tech",
  "device_id": "dev",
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
      "transfer_id": "t1",
      "file_name": "log.txt",
      "direction": "upload",
      "size_bytes": 18446744073709551615,
      "requested_at": "1700000002",
      "status": "requested"
    }
  ],
  "signals": [
    {
      "signal_id": "signal-7",
      "sequence": 7,
      "from_participant_id": "p1",
      "to_participant_id": null,
      "kind": "control.mouse_move",
      "payload": {
        "a": 1.5,
        "b": 1
      },
      "created_at": "1700000003"
    }
  ]
})");
}

// Here next_sequence is written, and it comes after an empty signals list.
TEST(ApiRecords, PollResponseCarriesNextSequenceSecond) {
  SignalPollResponse response;
  response.next_sequence = 502;
  EXPECT_EQ(jsonrec::to_json_text(response, jsonrec::Layout::pretty),
            "{\n  \"signals\": [],\n  \"next_sequence\": 502\n}");
}

TEST(ApiRecords, SessionListWritesEachSessionWithTheSessionWriter) {
  RelaySessionList list;
  // The fields in order are the three ids, customer c, created_at, three empty lists and
  // next_sequence 1, which is not written.
  list.sessions.push_back(RelaySession{"s", "t", "d", std::string("c"), "1", {}, {}, {}, 1});
  EXPECT_EQ(jsonrec::to_json_text(list, jsonrec::Layout::pretty),
            R"({
  "sessions": [
    {
      "session_id": "s",
      "technician_id": "t",
      "device_id": "d",
      "customer_id": "c",
      "created_at": "1",
      "participants": [],
      "transfers": [],
      "signals": []
    }
  ]
})");
}

// Reading the compact text back gives the payload in its written form, sorted and with 1.5. The
// largest u64 size comes back whole.
TEST(ApiRecords, WrittenSessionReadsBackAsTheSameSession) {
  const RelaySession session = sample_session();
  const auto read_back =
      jsonrec::read_json<RelaySession>(jsonrec::to_json_text(session, jsonrec::Layout::compact));
  ASSERT_TRUE(read_back.has_value()) << read_back.error().display();
  ASSERT_EQ(read_back->signals.size(), 1u);
  EXPECT_EQ(read_back->signals[0].texts().payload_json, R"({"a":1.5,"b":1})");
  EXPECT_EQ(read_back->signals[0].sequence(), 7u);
  EXPECT_EQ(read_back->transfers[0].size_bytes, 18446744073709551615u);
  EXPECT_EQ(read_back->participants[0].status, "connected");
}

}  // namespace
}  // namespace relay
