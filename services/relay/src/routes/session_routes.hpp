// The routes that work on the store as a whole: create a session and list them all.
#pragma once

#include "server/http_request.hpp"
#include "sessions/session_store.hpp"

namespace relay {

// POST /sessions: reads CreateSessionRequest (400 with the body reading's message otherwise),
// inserts a new session unless one with its session_id exists (an existing one stays
// unchanged, whatever the body says) and answers 200 with the stored session.
void handle_create_session(HttpRequest& request, SessionStore& store);

// GET /sessions: answers 200 with a RelaySessionList of every session, in no fixed order.
void handle_list_sessions(HttpRequest& request, SessionStore& store);

}  // namespace relay
