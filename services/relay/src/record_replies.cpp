// The 200 replies that carry the relay's records.
#include "record_replies.hpp"

#include <string>

#include <json_records/writer.hpp>

#include "replies.hpp"

namespace relay {

void respond_session(HttpRequest& request, const RelaySession& session) {
  respond_ok(request, session);
}

void respond_transfer_list(HttpRequest& request, const std::vector<RelayTransfer>& transfers) {
  respond_ok(request, transfers);
}

// Writes the array itself instead of using respond_ok, one write_relay_signal per signal in deque
// order, into a body that respond_json_text then sends with status 200. An empty deque still gives
// an empty array.
void respond_signal_list(HttpRequest& request, const std::deque<RelaySignal>& signals) {
  std::string body;
  jsonrec::Writer writer(body, jsonrec::Layout::pretty);
  writer.begin_array();
  for (const RelaySignal& signal : signals) write_relay_signal(writer, signal);
  writer.end_array();
  respond_json_text(request, kStatusOk, std::move(body));
}

}  // namespace relay
