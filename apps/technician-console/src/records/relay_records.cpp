// Declarations, readers and writers of the console's relay records.
#include "records/relay_records.hpp"

#include <json_records/writer.hpp>

namespace console {

using jsonrec::field;
using jsonrec::make_record;

const jsonrec::RecordSpec<RelayParticipant>& record_spec(const RelayParticipant*) {
  static const auto spec = make_record<RelayParticipant>(
      "RelayParticipant", field("participant_id", &RelayParticipant::participant_id),
      field("role", &RelayParticipant::role), field("status", &RelayParticipant::status));
  return spec;
}

const jsonrec::RecordSpec<RelayTransfer>& record_spec(const RelayTransfer*) {
  static const auto spec = make_record<RelayTransfer>(
      "RelayTransfer", field("transfer_id", &RelayTransfer::transfer_id),
      field("file_name", &RelayTransfer::file_name), field("direction", &RelayTransfer::direction),
      field("size_bytes", &RelayTransfer::size_bytes), field("status", &RelayTransfer::status));
  return spec;
}

const jsonrec::RecordSpec<RelaySignal>& record_spec(const RelaySignal*) {
  static const auto spec = make_record<RelaySignal>(
      "RelaySignal", field("signal_id", &RelaySignal::signal_id),
      field("sequence", &RelaySignal::sequence),
      field("from_participant_id", &RelaySignal::from_participant_id),
      field("to_participant_id", &RelaySignal::to_participant_id),
      field("kind", &RelaySignal::kind), field("payload", &RelaySignal::payload),
      field("created_at", &RelaySignal::created_at));
  return spec;
}

const jsonrec::RecordSpec<RelaySession>& record_spec(const RelaySession*) {
  static const auto spec =
      make_record<RelaySession>("RelaySession", field("session_id", &RelaySession::session_id),
                                field("technician_id", &RelaySession::technician_id),
                                field("device_id", &RelaySession::device_id),
                                field("participants", &RelaySession::participants),
                                field("transfers", &RelaySession::transfers));
  return spec;
}

const jsonrec::RecordSpec<RelaySessionList>& record_spec(const RelaySessionList*) {
  static const auto spec = make_record<RelaySessionList>(
      "RelaySessionList", field("sessions", &RelaySessionList::sessions));
  return spec;
}

const jsonrec::RecordSpec<SignalPollResponse>& record_spec(const SignalPollResponse*) {
  static const auto spec = make_record<SignalPollResponse>(
      "SignalPollResponse", field("signals", &SignalPollResponse::signals),
      field("next_sequence", &SignalPollResponse::next_sequence));
  return spec;
}

const jsonrec::RecordSpec<JoinSessionRequest>& record_spec(const JoinSessionRequest*) {
  static const auto spec = make_record<JoinSessionRequest>(
      "JoinSessionRequest", field("participant_id", &JoinSessionRequest::participant_id),
      field("role", &JoinSessionRequest::role), field("token", &JoinSessionRequest::token));
  return spec;
}

const jsonrec::RecordSpec<CreateTransferRequest>& record_spec(const CreateTransferRequest*) {
  static const auto spec = make_record<CreateTransferRequest>(
      "CreateTransferRequest", field("transfer_id", &CreateTransferRequest::transfer_id),
      field("participant_id", &CreateTransferRequest::participant_id),
      field("role", &CreateTransferRequest::role), field("token", &CreateTransferRequest::token),
      field("file_name", &CreateTransferRequest::file_name),
      field("direction", &CreateTransferRequest::direction),
      field("size_bytes", &CreateTransferRequest::size_bytes));
  return spec;
}

const jsonrec::RecordSpec<CreateSignalRequest>& record_spec(const CreateSignalRequest*) {
  static const auto spec = make_record<CreateSignalRequest>(
      "CreateSignalRequest",
      field("from_participant_id", &CreateSignalRequest::from_participant_id),
      field("to_participant_id", &CreateSignalRequest::to_participant_id),
      field("kind", &CreateSignalRequest::kind), field("payload", &CreateSignalRequest::payload),
      field("token", &CreateSignalRequest::token));
  return spec;
}

jsonrec::ReadResult<SignalPollResponse> read_signal_poll_response(std::string_view body) {
  return jsonrec::read_json<SignalPollResponse>(body);
}

jsonrec::ReadResult<RelaySessionList> read_relay_session_list(std::string_view body) {
  return jsonrec::read_json<RelaySessionList>(body);
}

jsonrec::ReadResult<RelaySession> read_relay_session(std::string_view body) {
  return jsonrec::read_json<RelaySession>(body);
}

jsonrec::ReadResult<std::vector<RelaySession>> read_relay_session_array(std::string_view body) {
  return jsonrec::read_json<std::vector<RelaySession>>(body);
}

jsonrec::ReadResult<RelayParticipant> read_relay_participant(std::string_view body) {
  return jsonrec::read_json<RelayParticipant>(body);
}

jsonrec::ReadResult<std::vector<RelayParticipant>> read_relay_participant_array(
    std::string_view body) {
  return jsonrec::read_json<std::vector<RelayParticipant>>(body);
}

jsonrec::ReadResult<RelayTransfer> read_relay_transfer(std::string_view body) {
  return jsonrec::read_json<RelayTransfer>(body);
}

jsonrec::ReadResult<std::vector<RelayTransfer>> read_relay_transfer_array(std::string_view body) {
  return jsonrec::read_json<std::vector<RelayTransfer>>(body);
}

jsonrec::ReadResult<RelaySignal> read_relay_signal(std::string_view body) {
  return jsonrec::read_json<RelaySignal>(body);
}

jsonrec::ReadResult<std::vector<RelaySignal>> read_relay_signal_array(std::string_view body) {
  return jsonrec::read_json<std::vector<RelaySignal>>(body);
}

void write_join_session_request(std::string& out, const JoinSessionRequest& request) {
  jsonrec::write_json(out, request, jsonrec::Layout::compact);
}

void write_create_transfer_request(std::string& out, const CreateTransferRequest& request) {
  jsonrec::write_json(out, request, jsonrec::Layout::compact);
}

void write_create_signal_request(std::string& out, const CreateSignalRequest& request) {
  jsonrec::write_json(out, request, jsonrec::Layout::compact);
}

}  // namespace console
