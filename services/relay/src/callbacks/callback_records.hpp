// The JSON bodies of the platform callbacks.
#pragma once

#include <string>

#include "json_records/record.hpp"

namespace relay {

// Body of the participant callback: {"participantId":…,"role":…}.
struct ParticipantCallback {
  std::string participant_id;
  std::string role;
};

// Body of both recording callbacks: {"storageKey":…}.
struct RecordingCallback {
  std::string storage_key;
};

const jsonrec::RecordSpec<ParticipantCallback>& record_spec(const ParticipantCallback*);
const jsonrec::RecordSpec<RecordingCallback>& record_spec(const RecordingCallback*);

// Compact JSON, keys in declaration order.
std::string write_participant_callback(const ParticipantCallback& body);
std::string write_recording_callback(const RecordingCallback& body);

}  // namespace relay
