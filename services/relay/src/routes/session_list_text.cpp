// The text of the session list reply, written straight from the store.
#include "routes/session_list_text.hpp"

#include <cstddef>

#include <json_records/record.hpp>

#include "routes/reply_buffer.hpp"
#include "sessions/pretty_size.hpp"
#include "sessions/reply_sizes.hpp"

namespace relay {

namespace {

// Open arrays and objects around a listed session: the reply object and its "sessions" array.
constexpr std::size_t kListedSessionDepth = 2;

template <class WriteSessions>
void write_session_list(jsonrec::Writer& writer, WriteSessions write_sessions) {
  writer.begin_object();
  writer.key("sessions");
  writer.begin_array();
  write_sessions();
  writer.end_array();
  writer.end_object();
}

// The bytes of `session` written at `depth`: its text without signals, measured by writing it,
// with the "[]" of its signals replaced by their array, which stands one level deeper.
std::size_t session_bytes(const RelaySession& session, std::size_t depth) {
  const RelaySession without_signals{
      session.session_id,   session.technician_id, session.device_id, session.customer_id,
      session.created_at,   session.participants,  session.transfers, {},
      session.next_sequence};
  const std::string text = jsonrec::to_json_text(without_signals, jsonrec::Layout::pretty);
  return measure_pretty_text(text).at_depth(depth) - 2 +
         signal_array_bytes(session.signals, depth + 1);
}

}  // namespace

std::size_t session_list_bytes(const SessionMap& sessions) {
  std::string empty_list;
  jsonrec::Writer writer(empty_list, jsonrec::Layout::pretty);
  write_session_list(writer, [] {});
  std::size_t session_bytes_total = 0;
  for (const auto& entry : sessions) {
    session_bytes_total += session_bytes(entry.second, kListedSessionDepth);
  }
  return empty_list.size() - 2 +
         pretty_array_bytes(sessions.size(), session_bytes_total, kListedSessionDepth - 1);
}

std::string session_list_text(const SessionMap& sessions) {
  std::string text;
  reserve_reply_buffer(text, session_list_bytes(sessions));
  jsonrec::Writer writer(text, jsonrec::Layout::pretty);
  write_session_list(writer, [&] {
    for (const auto& entry : sessions) write_relay_session(writer, entry.second);
  });
  return text;
}

}  // namespace relay
