// Reporting participant and recording events to the platform API.
#pragma once

#include <cstdio>
#include <string_view>

#include "callbacks/callback_config.hpp"

namespace relay {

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
