// The 200 replies that carry the relay's records.
#include "routes/record_replies.hpp"

#include <utility>

#include <json_records/writer.hpp>

#include "routes/replies.hpp"
#include "routes/reply_buffer.hpp"
#include "sessions/reply_sizes.hpp"

namespace relay {

namespace {

// Writes the poll object with its signals array first and next_sequence after it; an empty vector
// still writes the signals key with an empty array.
void write_poll_response(jsonrec::Writer& writer, const std::vector<const StoredSignal*>& signals,
                         std::uint64_t next_sequence) {
  writer.begin_object();
  writer.key("signals");
  writer.begin_array();
  for (const StoredSignal* signal : signals) write_stored_signal(writer, *signal);
  writer.end_array();
  writer.key("next_sequence");
  writer.u64(next_sequence);
  writer.end_object();
}

}  // namespace

void respond_session(HttpRequest& request, const RelaySession& session) {
  respond_ok(request, session);
}

void respond_transfer_list(HttpRequest& request, const std::vector<RelayTransfer>& transfers) {
  respond_ok(request, transfers);
}

void respond_signal_list(HttpRequest& request, const std::deque<StoredSignal>& signals) {
  std::string body;
  // Reserves the buffer ahead of writing from signal_array_bytes; its second argument is 0 here
  // and 1 in signal_poll_text, where the array sits inside the reply object.
  reserve_reply_buffer(body, signal_array_bytes(signals, 0));
  jsonrec::Writer writer(body, jsonrec::Layout::pretty);
  writer.begin_array();
  for (const StoredSignal& signal : signals) write_stored_signal(writer, signal);
  writer.end_array();
  respond_json_text(request, kStatusOk, std::move(body));
}

std::string signal_poll_text(const std::vector<const StoredSignal*>& signals,
                             std::uint64_t next_sequence) {
  // The reply without its signals, whose "[]" the signals' array then replaces.
  std::string frame;
  // The frame is written with an empty vector, so it holds the whole reply except the signals'
  // text.
  jsonrec::Writer frame_writer(frame, jsonrec::Layout::pretty);
  write_poll_response(frame_writer, {}, next_sequence);

  std::string text;
  // Frame size less the two bytes of its "[]" plus the array's bytes: a 60-byte frame and a
  // 500-byte array reserve 558 bytes.
  reserve_reply_buffer(text, frame.size() - 2 + signal_array_bytes(signals, 1));
  jsonrec::Writer writer(text, jsonrec::Layout::pretty);
  write_poll_response(writer, signals, next_sequence);
  return text;
}

}  // namespace relay
