// The text of the session list reply, written straight from the store.
//
// The layout is described once, over a sink (pretty_sink.hpp): counted first, so the buffer is
// reserved at the reply's exact size, then written. Keys are written as the constant text they
// always are, values without building any record or temporary text, and each signal's size comes
// from the size it took when it was packed; the record writer gives the same bytes, more slowly.
#include "routes/session_list_text.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <json_records/writer.hpp>

#include "routes/pretty_sink.hpp"
#include "routes/reply_buffer.hpp"
#include "sessions/compact_json_layout.hpp"
#include "sessions/reply_sizes.hpp"

namespace relay {

namespace {

// Containers open around a listed session: the reply object and its "sessions" array.
constexpr std::size_t kListedSessionDepth = 2;

// A member's lead: the separator after the member before it, the line, the key and ": ".
template <class Sink>
void member(Sink& sink, std::size_t depth, std::string_view quoted_key, bool first = false) {
  if (!first) sink.raw(",");
  sink.line(depth);
  sink.raw(quoted_key);
  sink.raw(": ");
}

// An array standing `depth` containers deep; put(sink, item) writes one element.
template <class Sink, class Items, class Put>
void put_array(Sink& sink, const Items& items, std::size_t depth, Put put) {
  if (items.empty()) return sink.raw("[]");
  sink.raw("[");
  bool first = true;
  for (const auto& item : items) {
    if (!first) sink.raw(",");
    first = false;
    sink.line(depth + 1);
    put(sink, item);
  }
  sink.line(depth);
  sink.raw("]");
}

// The values of the members, each written `depth` containers deep.
template <class Sink>
void put_value(Sink& sink, std::string_view text, std::size_t) {
  sink.quoted(text);
}

template <class Sink>
void put_value(Sink& sink, std::uint64_t n, std::size_t) {
  sink.decimal(n);
}

template <class Sink, class Text>
void put_value(Sink& sink, const std::optional<Text>& text, std::size_t) {
  if (text) return sink.quoted(*text);
  sink.raw("null");
}

// "signal-{sequence}", which the store does not keep.
struct SignalId {
  std::uint64_t sequence;
};

template <class Sink>
void put_value(Sink& sink, SignalId id, std::size_t) {
  sink.raw("\"signal-");
  sink.decimal(id.sequence);
  sink.raw("\"");
}

// A payload as the store keeps it, compact.
struct CompactJson {
  std::string_view text;
};

void put_value(PrettyWrite& sink, CompactJson json, std::size_t depth) {
  append_pretty_json(sink.out, json.text, depth);
}

// The lists, defined below: a record's members may be lists of records.
template <class Sink>
void put_value(Sink& sink, const std::vector<RelayParticipant>& participants, std::size_t depth);
template <class Sink>
void put_value(Sink& sink, const std::vector<RelayTransfer>& transfers, std::size_t depth);
template <class Sink>
void put_value(Sink& sink, const std::deque<StoredSignal>& signals, std::size_t depth);

// One member of a record: its key in quotation marks and its value.
template <class Value>
struct Member {
  std::string_view quoted_key;
  const Value& value;
};

// A record standing `depth` containers deep, its members in order.
template <class Sink, class... Values>
void put_record(Sink& sink, std::size_t depth, const Member<Values>&... members) {
  sink.raw("{");
  bool first = true;
  ((member(sink, depth + 1, members.quoted_key, std::exchange(first, false)),
    put_value(sink, members.value, depth + 1)),
   ...);
  sink.line(depth);
  sink.raw("}");
}

template <class Sink>
void put_value(Sink& sink, const std::vector<RelayParticipant>& participants, std::size_t depth) {
  put_array(sink, participants, depth, [depth](Sink& s, const RelayParticipant& participant) {
    put_record(s, depth + 1, Member<std::string>{"\"participant_id\"", participant.participant_id},
               Member<std::string>{"\"role\"", participant.role},
               Member<std::string>{"\"joined_at\"", participant.joined_at},
               Member<std::string>{"\"status\"", participant.status});
  });
}

template <class Sink>
void put_value(Sink& sink, const std::vector<RelayTransfer>& transfers, std::size_t depth) {
  put_array(sink, transfers, depth, [depth](Sink& s, const RelayTransfer& transfer) {
    put_record(s, depth + 1, Member<std::string>{"\"transfer_id\"", transfer.transfer_id},
               Member<std::string>{"\"file_name\"", transfer.file_name},
               Member<std::string>{"\"direction\"", transfer.direction},
               Member<std::uint64_t>{"\"size_bytes\"", transfer.size_bytes},
               Member<std::string>{"\"requested_at\"", transfer.requested_at},
               Member<std::string>{"\"status\"", transfer.status});
  });
}

void put_signal(PrettyWrite& sink, const StoredSignal& signal, std::size_t depth) {
  const StoredSignal::Texts texts = signal.texts();
  using Text = std::string_view;
  put_record(sink, depth, Member<SignalId>{"\"signal_id\"", SignalId{signal.sequence()}},
             Member<std::uint64_t>{"\"sequence\"", signal.sequence()},
             Member<Text>{"\"from_participant_id\"", texts.from_participant_id},
             Member<std::optional<Text>>{"\"to_participant_id\"", texts.to_participant_id},
             Member<Text>{"\"kind\"", texts.kind},
             Member<CompactJson>{"\"payload\"", CompactJson{texts.payload_json}},
             Member<Text>{"\"created_at\"", texts.created_at});
}

// Counted from the sizes the signals took when they were packed, without reading them again.
template <class Sink>
void put_value(Sink& sink, const std::deque<StoredSignal>& signals, std::size_t depth) {
  if constexpr (std::is_same_v<Sink, PrettyByteCount>) {
    sink.bytes += signal_array_bytes(signals, depth);
  } else {
    put_array(sink, signals, depth,
              [depth](Sink& s, const StoredSignal& signal) { put_signal(s, signal, depth + 1); });
  }
}

template <class Sink>
void put_session(Sink& sink, const RelaySession& session, std::size_t depth) {
  put_record(sink, depth, Member<std::string>{"\"session_id\"", session.session_id},
             Member<std::string>{"\"technician_id\"", session.technician_id},
             Member<std::string>{"\"device_id\"", session.device_id},
             Member<std::optional<std::string>>{"\"customer_id\"", session.customer_id},
             Member<std::string>{"\"created_at\"", session.created_at},
             Member<std::vector<RelayParticipant>>{"\"participants\"", session.participants},
             Member<std::vector<RelayTransfer>>{"\"transfers\"", session.transfers},
             Member<std::deque<StoredSignal>>{"\"signals\"", session.signals});
}

// The sessions in the map's order. The map's entries lie scattered in memory, each over several
// cache lines, and a walk of the map waits for each entry in turn; once their addresses are in
// one array, the entries a few places ahead are asked for while one is written, so their loads
// overlap.
using ListedSessions = std::vector<const RelaySession*>;

ListedSessions listed_sessions(const SessionMap& sessions) {
  ListedSessions listed;
  listed.reserve(sessions.size());
  for (const auto& entry : sessions) listed.push_back(&entry.second);
  return listed;
}

constexpr std::size_t kPrefetchDistance = 8;

void prefetch_session(const RelaySession& session) {
  const char* const first = reinterpret_cast<const char*>(&session);
  for (std::size_t offset = 0; offset < sizeof(RelaySession); offset += 64) {
    __builtin_prefetch(first + offset);
  }
}

template <class Sink>
void put_session_list(Sink& sink, const ListedSessions& listed) {
  sink.raw("{");
  member(sink, 1, "\"sessions\"", true);
  if (listed.empty()) {
    sink.raw("[]");
  } else {
    sink.raw("[");
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (i + kPrefetchDistance < listed.size()) prefetch_session(*listed[i + kPrefetchDistance]);
      if (i > 0) sink.raw(",");
      sink.line(kListedSessionDepth);
      put_session(sink, *listed[i], kListedSessionDepth);
    }
    sink.line(kListedSessionDepth - 1);
    sink.raw("]");
  }
  sink.line(0);
  sink.raw("}");
}

std::size_t listed_bytes(const ListedSessions& listed) {
  PrettyByteCount count;
  put_session_list(count, listed);
  return count.bytes;
}

// The same text from the record writer, one field at a time.
std::string record_list_text(const SessionMap& sessions) {
  std::string text;
  jsonrec::Writer writer(text, jsonrec::Layout::pretty);
  writer.begin_object();
  writer.key("sessions");
  writer.begin_array();
  for (const auto& entry : sessions) write_relay_session(writer, entry.second);
  writer.end_array();
  writer.end_object();
  return text;
}

}  // namespace

std::size_t session_list_bytes(const SessionMap& sessions) {
  return listed_bytes(listed_sessions(sessions));
}

std::string session_list_text(const SessionMap& sessions) {
  const ListedSessions listed = listed_sessions(sessions);
  const std::size_t bytes = listed_bytes(listed);
  std::string text;
  reserve_reply_buffer(text, bytes);
  text.resize(bytes);
  BoundedOutput out(text.data(), text.data() + bytes);
  PrettyWrite write{out};
  put_session_list(write, listed);
  if (out.filled_exactly()) return text;
  // Counting and writing follow one description, and each signal's size was taken from its own
  // text: they cannot disagree unless that breaks, and then the record writer still answers.
  return record_list_text(sessions);
}

}  // namespace relay
