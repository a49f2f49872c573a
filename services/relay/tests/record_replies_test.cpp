/*
 * Checks the JSON bodies that respond_signal_list and respond_transfer_list write through a
 * request built by ReplyCapture, comparing each against exact pretty-printed text. signal_with
 * fixes the sender p1, the kind capture.request and created_at, so each case varies only the
 * sequence, the recipient and the payload. The tests pin down several things: the field order and
 * two-space indentation, null for an absent recipient, items written in the order given, a bare []
 * for an empty list, and one captured reply per call.
 */
#include "record_replies.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "request_capture.hpp"

namespace relay {
namespace {

RelaySignal signal_with(std::uint64_t sequence, std::optional<std::string> to,
                        jsonrec::Value payload) {
  // The id comes from the sequence, so sequence 2 gives signal-2. The payload is passed as a
  // shared pointer to a const value.
  return RelaySignal{"signal-" + std::to_string(sequence), sequence, "p1", std::move(to),
                     "capture.request",
                     std::make_shared<const jsonrec::Value>(std::move(payload)), "1700000000"};
}

TEST(RecordReplies, SignalListIsAPrettyArrayOldestFirst) {
  std::deque<RelaySignal> signals;
  signals.push_back(signal_with(2, "p2", jsonrec::Value(nullptr)));
  // A std::nullopt recipient must come out as "to_participant_id": null, and the empty Array
  // payload as [].
  signals.push_back(signal_with(3, std::nullopt, jsonrec::Value(jsonrec::Array{})));
  const ReplyCapture capture;
  HttpRequest request = capture.request("POST", "/sessions/s/signals");
  respond_signal_list(request, signals);
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.last().status, 200);
  // The raw string fixes the exact layout. The deque order (2, then 3) is the output order, with
  // no re-sorting by sequence.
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

TEST(RecordReplies, EmptyListsAreWrittenAsEmptyArrays) {
  const ReplyCapture capture;
  HttpRequest signals_request = capture.request("POST", "/sessions/s/signals");
  respond_signal_list(signals_request, {});
  HttpRequest transfers_request = capture.request("GET", "/sessions/s/transfers");
  respond_transfer_list(transfers_request, {});
  ASSERT_EQ(capture.count(), 2u);
  // replies is indexed in call order, so [0] is the signal list and [1] is the transfer list.
  EXPECT_EQ((*capture.replies)[0].body, "[]");
  EXPECT_EQ((*capture.replies)[1].body, "[]");
}

TEST(RecordReplies, TransferListKeepsStoredOrder) {
  const ReplyCapture capture;
  HttpRequest request = capture.request("GET", "/sessions/s/transfers");
  // Both rows share transfer_id t1 and must be written in the order given, neither sorted nor
  // merged by id.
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
