// The signal routes: post a signal into a session's stream, and poll the stream.
//
// The router cuts `session_id` from the path (not decoded; possibly empty) and hands it over
// with the request; the view points into request.target. Each handler answers the request
// exactly once.
#pragma once

#include <optional>
#include <string_view>

#include "server/http_request.hpp"
#include "sessions/session_store.hpp"

namespace relay {

// GET /sessions/{id}/signals: `query` is the target's text after its first '?', or nothing when
// the target holds no '?'. Answers 200 with the SignalPollResponse of the signals after the
// query's `after` that pass its participant filter, or 404 "session not found".
void handle_poll_signals(HttpRequest& request, SessionStore& store, std::string_view session_id,
                         std::optional<std::string_view> query);

// POST /sessions/{id}/signals: reads CreateSignalRequest (400), refuses a blank kind (400),
// checks the grant under each role in turn and the kind's capability (401), looks the session
// up (404), appends the signal and answers 200 with the session's whole stream.
void handle_post_signal(HttpRequest& request, SessionStore& store, std::string_view session_id);

}  // namespace relay
