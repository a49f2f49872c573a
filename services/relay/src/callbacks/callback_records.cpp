// The JSON bodies of the platform callbacks.
#include "callbacks/callback_records.hpp"

namespace relay {

// The pointer argument only selects this overload by type and is never read. The spec is a
// function-local static, built once on the first call and returned by reference after that.
const jsonrec::RecordSpec<ParticipantCallback>& record_spec(const ParticipantCallback*) {
  static const auto spec = jsonrec::make_record<ParticipantCallback>(
      "ParticipantCallback", jsonrec::field("participantId", &ParticipantCallback::participant_id),
      jsonrec::field("role", &ParticipantCallback::role));
  return spec;
}

// Same pattern with a single field, so the written body holds storageKey alone.
const jsonrec::RecordSpec<RecordingCallback>& record_spec(const RecordingCallback*) {
  static const auto spec = jsonrec::make_record<RecordingCallback>(
      "RecordingCallback", jsonrec::field("storageKey", &RecordingCallback::storage_key));
  return spec;
}

std::string write_participant_callback(const ParticipantCallback& body) {
  return jsonrec::to_json_text(body, jsonrec::Layout::compact);
}

std::string write_recording_callback(const RecordingCallback& body) {
  return jsonrec::to_json_text(body, jsonrec::Layout::compact);
}

}  // namespace relay
