/*
 * Checks the reply writers for signals and transfers, where signals are held as StoredSignal
 * values made from a RelaySignal by stored_signal_from. List bodies are compared to exact pretty
 * text. Poll text is compared to the pretty serialisation of a SignalPollResponse built from the
 * same signals, so the two output paths must agree byte for byte. signal_with fixes the sender,
 * kind and created_at, and names each signal from its sequence.
 */
#include "routes/record_replies.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/request_capture.hpp"

namespace relay {
namespace {

// Goes through stored_signal_from so the tests use the stored form that the reply writers take.
StoredSignal signal_with(std::uint64_t sequence, std::optional<std::string> to,
                         jsonrec::Value payload) {
  return stored_signal_from(RelaySignal{
      "signal-" + std::to_string(sequence), sequence, "p1", std::move(to), "capture.request",
      std::make_shared<const jsonrec::Value>(std::move(payload)), "1700000000"});
}

TEST(RecordReplies, SignalListIsAPrettyArrayOldestFirst) {
  std::deque<StoredSignal> signals;
  signals.push_back(signal_with(2, "p2", jsonrec::Value(nullptr)));
  signals.push_back(signal_with(3, std::nullopt, jsonrec::Value(jsonrec::Array{})));
  const ReplyCapture capture;
  HttpRequest request = capture.request("POST", "/sessions/s/signals");
  respond_signal_list(request, signals);
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.last().status, 200);
  EXPECT_EQ(capture.last().body, R"([
  {
    "signal_id": "signal-2",
    "sequence": 2,
    "from_participant_id": "p1",
    "to_participant_id": "p2",
    "kind": "capture.request",
    "payload": null,
    "created_at": "1700000000"
  },
  {
    "signal_id": "signal-3",
    "sequence": 3,
    "from_participant_id": "p1",
    "to_participant_id": null,
    "kind": "capture.request",
    "payload": [],
    "created_at": "1700000000"
  }
])");
}

TEST(RecordReplies, PollTextIsThePollResponseRecordOfTheSelectedSignals) {
  std::deque<StoredSignal> stored;
  std::vector<RelaySignal> trees;
  // The third payload has keys out of order, a negative zero, a large number, and a string with a
  // bracket, a quote and a comma. The poll text must render all of these exactly as the record
  // serialiser does.
  const jsonrec::Value payloads[] = {
      jsonrec::Value(nullptr),
      jsonrec::Value(jsonrec::Array{}),
      jsonrec::Value(jsonrec::make_object(
          {{"b", jsonrec::Value(-0.0)}, {"a", jsonrec::Value(jsonrec::Array{1e16, "]\","})}})),
  };
  // Sequences 4 to 6 map to payload indexes 0 to 2 through sequence - 4.
  for (std::uint64_t sequence = 4; sequence < 7; ++sequence) {
    const StoredSignal signal = signal_with(sequence, std::nullopt, payloads[sequence - 4]);
    stored.push_back(signal);
    // The matching RelaySignal for each stored signal, with its id read back from the
    // StoredSignal, forms the expected response.
    trees.push_back(RelaySignal{signal.signal_id(), sequence, "p1", std::nullopt, "capture.request",
                                std::make_shared<const jsonrec::Value>(payloads[sequence - 4]),
                                "1700000000"});
  }
  const struct {
    const char* why;
    std::vector<std::size_t> selected;
  } cases[] = {{"none", {}}, {"one", {1}}, {"all", {0, 1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<const StoredSignal*> selected;
    SignalPollResponse response;
    // The same 7 is passed to signal_poll_text, so both sides carry the same next_sequence.
    response.next_sequence = 7;
    for (const std::size_t i : c.selected) {
      selected.push_back(&stored[i]);
      response.signals.push_back(trees[i]);
    }
    // Selected signals are pointers into stored, which must not change while they are in use.
    EXPECT_EQ(signal_poll_text(selected, 7),
              jsonrec::to_json_text(response, jsonrec::Layout::pretty));
  }
}

TEST(RecordReplies, EmptyListsAreWrittenAsEmptyArrays) {
  const ReplyCapture capture;
  HttpRequest signals_request = capture.request("POST", "/sessions/s/signals");
  respond_signal_list(signals_request, {});
  HttpRequest transfers_request = capture.request("GET", "/sessions/s/transfers");
  respond_transfer_list(transfers_request, {});
  ASSERT_EQ(capture.count(), 2u);
  // replies holds one entry per call, in call order.
  EXPECT_EQ((*capture.replies)[0].body, "[]");
  EXPECT_EQ((*capture.replies)[1].body, "[]");
}

TEST(RecordReplies, TransferListKeepsStoredOrder) {
  const ReplyCapture capture;
  HttpRequest request = capture.request("GET", "/sessions/s/transfers");
  // Both rows share t1 and must be written in the order given, neither sorted nor merged by id.
  respond_transfer_list(request, {{"t1", "a.txt", "upload", 0, "1", "requested"},
                                  {"t1", "b.txt", "download", 5, "2", "requested"}});
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.last().body, R"([
  {
    "transfer_id": "t1",
    "file_name": "a.txt",
    "direction": "upload",
    "size_bytes": 0,
    "requested_at": "1",
    "status": "requested"
  },
  {
    "transfer_id": "t1",
    "file_name": "b.txt",
    "direction": "download",
    "size_bytes": 5,
    "requested_at": "2",
    "status": "requested"
  }
])");
}

}  // namespace
}  // namespace relay
