// Reporting participant and recording events to the platform API: the callbacks and their
// JSON bodies.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include <json_records/record.hpp>

#include "callbacks/callback_config.hpp"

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

// Each callback POSTs its compact JSON body through config.client with config.secret, waits for
// the reply and returns nothing: a failure (the url or secret unusable, a transport error or
// time-out, a final status 400..599) is only written as one line, ended by a line feed and
// flushed, to `failure_stream` (the standard error stream in the relay). A write error on that
// stream is fatal. Nothing is retried. Ids are inserted into the url as they are, unescaped.
// REQUIRES: config.client is set.

// POSTs {"participantId":participant_id,"role":role} to
// "{api_base}/remote/sessions/{session_id}/participants/{action}".
// Failure line: "relay callback participant {action} failed: {description}".
void notify_participant_change(const CallbackConfig& config, std::string_view session_id,
                               std::string_view participant_id, std::string_view role,
                               std::string_view action, std::FILE* failure_stream = stderr);

// POSTs {"storageKey":"sessions/{session_id}/recordings/live-{now}.webm"}, now in whole Unix
// seconds, to "{api_base}/remote/sessions/{session_id}/recordings/start".
// Failure line: "relay callback recording start failed: {description}".
void notify_recording_start(const CallbackConfig& config, std::string_view session_id,
                            std::FILE* failure_stream = stderr);

// POSTs {"storageKey":"sessions/{session_id}/recordings/completed-{now}.webm"} to
// "{api_base}/remote/sessions/{session_id}/recordings/complete-active".
// Failure line: "relay callback recording completion failed: {description}".
void notify_recording_complete(const CallbackConfig& config, std::string_view session_id,
                               std::FILE* failure_stream = stderr);

}  // namespace relay
