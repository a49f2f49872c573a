// The relay API's records: the request bodies it reads and the records it replies with.
//
// Each record is declared once (record_spec, found by argument-dependent lookup); the field
// order of a declaration is the key order of the JSON written and the element order of the
// array form read.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/record.hpp>

#include "sessions/stored_signal.hpp"

namespace relay {

// A signal payload as a tree: free JSON, written as null when empty. A posted payload is read
// straight into compact text instead (CreateSignalRequest), which the store keeps (StoredSignal).
using SignalPayload = std::shared_ptr<const jsonrec::Value>;

struct CreateSessionRequest {
  std::string session_id;
  std::string technician_id;
  std::string device_id;
  std::optional<std::string> customer_id;
};

struct JoinSessionRequest {
  std::string participant_id;
  std::string role;
  std::string token;
};

struct CreateTransferRequest {
  std::string transfer_id;
  std::string participant_id;  // for the grant check only
  std::string role;            // for the grant check only
  std::string file_name;
  std::string direction;
  std::uint64_t size_bytes = 0;
  std::string token;
};

struct CreateSignalRequest {
  std::string from_participant_id;
  std::optional<std::string> to_participant_id;  // none: every participant
  std::string kind;
  jsonrec::CompactJson payload;  // required; may be null
  std::string token;
};

struct RelayParticipant {
  std::string participant_id;
  std::string role;       // from the first join
  std::string joined_at;  // time of the first join
  std::string status;     // "connected" or "disconnected"
};

struct RelayTransfer {
  std::string transfer_id;
  std::string file_name;
  std::string direction;
  std::uint64_t size_bytes = 0;
  std::string requested_at;
  std::string status;  // "requested"
};

struct RelaySignal {
  std::string signal_id;  // "signal-{sequence}"
  std::uint64_t sequence = 0;
  std::string from_participant_id;
  std::optional<std::string> to_participant_id;  // none: every participant
  std::string kind;
  SignalPayload payload;
  std::string created_at;
};

// A session as stored and replied. next_sequence is held but never written: it is not part of
// the declaration. Its signals are written as RelaySignal records and read from them.
struct RelaySession {
  std::string session_id;
  std::string technician_id;
  std::string device_id;
  std::optional<std::string> customer_id;
  std::string created_at;
  std::vector<RelayParticipant> participants;  // in order of first join
  std::vector<RelayTransfer> transfers;        // in order of request
  std::deque<StoredSignal> signals;            // ascending sequence, the newest at the back
  std::uint64_t next_sequence = 1;             // the sequence the next stored signal gets
};

struct RelaySessionList {
  std::vector<RelaySession> sessions;
};

struct SignalPollResponse {
  std::vector<RelaySignal> signals;
  std::uint64_t next_sequence = 0;
};

const jsonrec::RecordSpec<CreateSessionRequest>& record_spec(const CreateSessionRequest*);
const jsonrec::RecordSpec<JoinSessionRequest>& record_spec(const JoinSessionRequest*);
const jsonrec::RecordSpec<CreateTransferRequest>& record_spec(const CreateTransferRequest*);
const jsonrec::RecordSpec<CreateSignalRequest>& record_spec(const CreateSignalRequest*);
const jsonrec::RecordSpec<RelayParticipant>& record_spec(const RelayParticipant*);
const jsonrec::RecordSpec<RelayTransfer>& record_spec(const RelayTransfer*);
const jsonrec::RecordSpec<RelaySignal>& record_spec(const RelaySignal*);
const jsonrec::RecordSpec<RelaySession>& record_spec(const RelaySession*);
const jsonrec::RecordSpec<RelaySessionList>& record_spec(const RelaySessionList*);
const jsonrec::RecordSpec<SignalPollResponse>& record_spec(const SignalPollResponse*);

// Readers of a whole body text: the record, or the reading error (message and position).
[[nodiscard]] jsonrec::ReadResult<CreateSessionRequest> read_create_session_request(
    std::string_view text);
[[nodiscard]] jsonrec::ReadResult<JoinSessionRequest> read_join_session_request(
    std::string_view text);
[[nodiscard]] jsonrec::ReadResult<CreateTransferRequest> read_create_transfer_request(
    std::string_view text);
[[nodiscard]] jsonrec::ReadResult<CreateSignalRequest> read_create_signal_request(
    std::string_view text);

// Writers: each appends one record as an object with its declared keys in order.
void write_relay_session(jsonrec::Writer& writer, const RelaySession& session);
void write_relay_participant(jsonrec::Writer& writer, const RelayParticipant& participant);
void write_relay_transfer(jsonrec::Writer& writer, const RelayTransfer& transfer);
void write_relay_signal(jsonrec::Writer& writer, const RelaySignal& signal);

// `signal` packed for the store, with signal.sequence as its sequence; signal_id is not kept
// (it follows from the sequence). The payload is kept as its compact JSON text, null when empty.
StoredSignal stored_signal_from(const RelaySignal& signal);

}  // namespace relay
