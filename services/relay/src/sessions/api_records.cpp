// The relay API's records: the request bodies it reads and the records it replies with.
#include "sessions/api_records.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace relay {

using jsonrec::field;
using jsonrec::make_record;

namespace {

// RelaySession's signals are stored packed, which the record library does not list as a kind:
// they are read and written as a list of RelaySignal by hand.
jsonrec::FieldSpec<RelaySession> session_signals_field() {
  // The field is put together by hand rather than with field(): a key plus read and write lambdas
  // give the record library all it needs, so the signals sit among RelaySession's keys like any
  // listed field.
  jsonrec::FieldSpec<RelaySession> spec;
  spec.key = "signals";
  // Reads the whole value as a list of RelaySignal records first and replaces session.signals only
  // when that succeeds; a failed read returns false and leaves the stored signals untouched. Each
  // record is packed with the sequence it was read with, and next_sequence is not touched here.
  spec.read = [](jsonrec::Parser& parser, RelaySession& session) {
    std::vector<RelaySignal> signals;
    if (!jsonrec::read_field_value(parser, signals)) return false;
    session.signals.clear();
    for (const RelaySignal& signal : signals) session.signals.push_back(stored_signal_from(signal));
    return true;
  };
  // Writes straight from the packed form, one element per stored signal in stored order, without
  // building RelaySignal values; an empty deque gives an empty array.
  spec.write = [](jsonrec::Writer& writer, const RelaySession& session) {
    writer.begin_array();
    for (const StoredSignal& signal : session.signals) write_stored_signal(writer, signal);
    writer.end_array();
  };
  return spec;
}

}  // namespace

// The pointer parameter only selects this overload by its type, and its value is never used. The
// static spec is built on the first call, and the returned reference stays valid for the rest of
// the program.
const jsonrec::RecordSpec<CreateSessionRequest>& record_spec(const CreateSessionRequest*) {
  using R = CreateSessionRequest;
  // The field order here is the key order of the written JSON and the element order of the array
  // form that is read.
  static const auto spec =
      make_record<R>("CreateSessionRequest", field("session_id", &R::session_id),
                     field("technician_id", &R::technician_id), field("device_id", &R::device_id),
                     field("customer_id", &R::customer_id));
  return spec;
}

const jsonrec::RecordSpec<JoinSessionRequest>& record_spec(const JoinSessionRequest*) {
  using R = JoinSessionRequest;
  static const auto spec =
      make_record<R>("JoinSessionRequest", field("participant_id", &R::participant_id),
                     field("role", &R::role), field("token", &R::token));
  return spec;
}

const jsonrec::RecordSpec<CreateTransferRequest>& record_spec(const CreateTransferRequest*) {
  using R = CreateTransferRequest;
  static const auto spec =
      make_record<R>("CreateTransferRequest", field("transfer_id", &R::transfer_id),
                     field("participant_id", &R::participant_id), field("role", &R::role),
                     field("file_name", &R::file_name), field("direction", &R::direction),
                     field("size_bytes", &R::size_bytes), field("token", &R::token));
  return spec;
}

const jsonrec::RecordSpec<CreateSignalRequest>& record_spec(const CreateSignalRequest*) {
  using R = CreateSignalRequest;
  static const auto spec =
      make_record<R>("CreateSignalRequest", field("from_participant_id", &R::from_participant_id),
                     field("to_participant_id", &R::to_participant_id), field("kind", &R::kind),
                     field("payload", &R::payload), field("token", &R::token));
  return spec;
}

// The field order here is the key order of each participant written inside a session reply.
const jsonrec::RecordSpec<RelayParticipant>& record_spec(const RelayParticipant*) {
  using R = RelayParticipant;
  static const auto spec = make_record<R>(
      "RelayParticipant", field("participant_id", &R::participant_id), field("role", &R::role),
      field("joined_at", &R::joined_at), field("status", &R::status));
  return spec;
}

const jsonrec::RecordSpec<RelayTransfer>& record_spec(const RelayTransfer*) {
  using R = RelayTransfer;
  static const auto spec = make_record<R>(
      "RelayTransfer", field("transfer_id", &R::transfer_id), field("file_name", &R::file_name),
      field("direction", &R::direction), field("size_bytes", &R::size_bytes),
      field("requested_at", &R::requested_at), field("status", &R::status));
  return spec;
}

const jsonrec::RecordSpec<RelaySignal>& record_spec(const RelaySignal*) {
  using R = RelaySignal;
  static const auto spec = make_record<R>(
      "RelaySignal", field("signal_id", &R::signal_id), field("sequence", &R::sequence),
      field("from_participant_id", &R::from_participant_id),
      field("to_participant_id", &R::to_participant_id), field("kind", &R::kind),
      field("payload", &R::payload), field("created_at", &R::created_at));
  return spec;
}

// session_signals_field() comes last, so signals are written after transfers. next_sequence has no
// entry, so it is never written, and a read leaves it at the value the record already held.
const jsonrec::RecordSpec<RelaySession>& record_spec(const RelaySession*) {
  using R = RelaySession;
  static const auto spec =
      make_record<R>("RelaySession", field("session_id", &R::session_id),
                     field("technician_id", &R::technician_id), field("device_id", &R::device_id),
                     field("customer_id", &R::customer_id), field("created_at", &R::created_at),
                     field("participants", &R::participants), field("transfers", &R::transfers),
                     session_signals_field());
  return spec;
}

const jsonrec::RecordSpec<RelaySessionList>& record_spec(const RelaySessionList*) {
  static const auto spec = make_record<RelaySessionList>(
      "RelaySessionList", field("sessions", &RelaySessionList::sessions));
  return spec;
}

// next_sequence here is the poll reply's own field, separate from the one RelaySession holds.
const jsonrec::RecordSpec<SignalPollResponse>& record_spec(const SignalPollResponse*) {
  using R = SignalPollResponse;
  static const auto spec = make_record<R>("SignalPollResponse", field("signals", &R::signals),
                                          field("next_sequence", &R::next_sequence));
  return spec;
}

// read_json reaches the spec above through record_spec, looked up from the record type; the result
// holds either the record or the error message and position.
jsonrec::ReadResult<CreateSessionRequest> read_create_session_request(std::string_view text) {
  return jsonrec::read_json<CreateSessionRequest>(text);
}

jsonrec::ReadResult<JoinSessionRequest> read_join_session_request(std::string_view text) {
  return jsonrec::read_json<JoinSessionRequest>(text);
}

jsonrec::ReadResult<CreateTransferRequest> read_create_transfer_request(std::string_view text) {
  return jsonrec::read_json<CreateTransferRequest>(text);
}

jsonrec::ReadResult<CreateSignalRequest> read_create_signal_request(std::string_view text) {
  return jsonrec::read_json<CreateSignalRequest>(text);
}

// Writes the session through the same spec as every other record, so its signals go through the
// hand-written field.
void write_relay_session(jsonrec::Writer& writer, const RelaySession& session) {
  jsonrec::write_field_value(writer, session);
}

void write_relay_participant(jsonrec::Writer& writer, const RelayParticipant& participant) {
  jsonrec::write_field_value(writer, participant);
}

void write_relay_transfer(jsonrec::Writer& writer, const RelayTransfer& transfer) {
  jsonrec::write_field_value(writer, transfer);
}

void write_relay_signal(jsonrec::Writer& writer, const RelaySignal& signal) {
  jsonrec::write_field_value(writer, signal);
}

// An empty payload pointer is kept as the four characters null. Any other payload is rendered as
// compact JSON text, so a later pretty reply can lay it out without building a tree again.
StoredSignal stored_signal_from(const RelaySignal& signal) {
  const std::string payload_json =
      signal.payload ? jsonrec::to_json(*signal.payload, jsonrec::Layout::compact) : "null";
  // The string_view points into signal.to_participant_id, so it stays valid only while signal
  // lives; an absent recipient stays absent, meaning every participant.
  std::optional<std::string_view> to;
  if (signal.to_participant_id) to = *signal.to_participant_id;
  return StoredSignal(signal.sequence, {signal.from_participant_id, to, signal.kind, payload_json,
                                        signal.created_at});
}

}  // namespace relay
