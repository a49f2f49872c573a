// The relay's replies as the console reads them, and the request bodies it writes to the relay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/compact_json.hpp>
#include <json_records/read_error.hpp>
#include <json_records/record.hpp>
#include <json_records/value.hpp>

namespace console {

// Reply records. Only the fields the console uses are declared; the relay's other keys
// (a session's customer_id, created_at and signals, joined_at, requested_at) are skipped.

struct RelayParticipant {
  std::string participant_id;
  std::string role;
  std::string status;  // any text; the relay writes "connected" or "disconnected"

  friend bool operator==(const RelayParticipant&, const RelayParticipant&) = default;
};

struct RelayTransfer {
  std::string transfer_id;
  std::string file_name;
  std::string direction;
  std::uint64_t size_bytes = 0;
  std::string status;

  friend bool operator==(const RelayTransfer&, const RelayTransfer&) = default;
};

struct RelaySignal {
  std::string signal_id;
  std::uint64_t sequence = 0;
  std::string from_participant_id;
  std::optional<std::string> to_participant_id;  // none: addressed to nobody in particular
  std::string kind;
  // The key is required; its value may be null. Read straight into its compact text, which is
  // what the console prints of a payload.
  jsonrec::CompactJson payload;
  std::string created_at;  // kept as received, never parsed

  friend bool operator==(const RelaySignal&, const RelaySignal&) = default;
};

struct RelaySession {
  std::string session_id;
  std::string technician_id;
  std::string device_id;
  std::vector<RelayParticipant> participants;
  std::vector<RelayTransfer> transfers;

  friend bool operator==(const RelaySession&, const RelaySession&) = default;
};

struct RelaySessionList {
  std::vector<RelaySession> sessions;

  friend bool operator==(const RelaySessionList&, const RelaySessionList&) = default;
};

struct SignalPollResponse {
  std::vector<RelaySignal> signals;
  std::uint64_t next_sequence = 0;  // the sequence the session's next signal will get

  friend bool operator==(const SignalPollResponse&, const SignalPollResponse&) = default;
};

// Request bodies, declared in the order in which their keys are written.

struct JoinSessionRequest {
  std::string participant_id;
  std::string role;
  std::string token;
};

// The token goes fourth; the relay reads the object by key, so the order is ours to choose.
struct CreateTransferRequest {
  std::string transfer_id;
  std::string participant_id;
  std::string role;
  std::string token;
  std::string file_name;
  std::string direction;
  std::uint64_t size_bytes = 0;
};

struct CreateSignalRequest {
  std::string from_participant_id;
  std::optional<std::string> to_participant_id;  // written as null when none
  std::string kind;
  jsonrec::Value payload;
  std::string token;
};

// Declarations found by the record library through argument-dependent lookup.
const jsonrec::RecordSpec<RelayParticipant>& record_spec(const RelayParticipant*);
const jsonrec::RecordSpec<RelayTransfer>& record_spec(const RelayTransfer*);
const jsonrec::RecordSpec<RelaySignal>& record_spec(const RelaySignal*);
const jsonrec::RecordSpec<RelaySession>& record_spec(const RelaySession*);
const jsonrec::RecordSpec<RelaySessionList>& record_spec(const RelaySessionList*);
const jsonrec::RecordSpec<SignalPollResponse>& record_spec(const SignalPollResponse*);
const jsonrec::RecordSpec<JoinSessionRequest>& record_spec(const JoinSessionRequest*);
const jsonrec::RecordSpec<CreateTransferRequest>& record_spec(const CreateTransferRequest*);
const jsonrec::RecordSpec<CreateSignalRequest>& record_spec(const CreateSignalRequest*);

// Readers of a whole reply body (bytes): the top value in object or array form, then only
// white space. On failure the reading error (message, line, column); nothing partial is kept.
[[nodiscard]] jsonrec::ReadResult<SignalPollResponse> read_signal_poll_response(
    std::string_view body);
[[nodiscard]] jsonrec::ReadResult<RelaySessionList> read_relay_session_list(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<RelaySession> read_relay_session(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<std::vector<RelaySession>> read_relay_session_array(
    std::string_view body);
[[nodiscard]] jsonrec::ReadResult<RelayParticipant> read_relay_participant(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<std::vector<RelayParticipant>> read_relay_participant_array(
    std::string_view body);
[[nodiscard]] jsonrec::ReadResult<RelayTransfer> read_relay_transfer(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<std::vector<RelayTransfer>> read_relay_transfer_array(
    std::string_view body);
[[nodiscard]] jsonrec::ReadResult<RelaySignal> read_relay_signal(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<std::vector<RelaySignal>> read_relay_signal_array(
    std::string_view body);

// Writers: append the body's compact JSON text to `out`, every key always present. Cannot fail.
void write_join_session_request(std::string& out, const JoinSessionRequest& request);
void write_create_transfer_request(std::string& out, const CreateTransferRequest& request);
void write_create_signal_request(std::string& out, const CreateSignalRequest& request);

}  // namespace console
